#pragma once
// The narrow ports through which start-up reaches the board library, the named objects, the
// dialogs, the main frame and the system. The executable plugs in the real ones; tests plug in
// fakes that record what happened and answer what a user or the system would have answered.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/host_event.h"
#include "core/param_info.h"

namespace lumora {

class RunContext;

inline constexpr std::size_t kMaxBoards = 16;
using BoardList = std::array<std::int32_t, kMaxBoards>;

// The board library calls start-up and process end make.
class StartupBoard {
 public:
  virtual ~StartupBoard() = default;
  virtual void DisableIPErrorMessage() = 0;
  virtual void DisableIPErrorSkip() = 0;
  // Fills `boards` with the attached board numbers; their count, 0 on failure.
  virtual std::int32_t EnumAttachIPDev(BoardList& boards) = 0;
  virtual std::int32_t GetIPLastError() = 0;
  virtual float IPLibVersion(std::int32_t device) = 0;
  // The driver's product version text; none when the driver carries no version.
  virtual std::optional<std::string> DriverProductVersion() = 0;
  virtual void CloseIPDev(std::int32_t device) = 0;
  // Where the board library looks for the boards when that is a place the user can mend (the
  // emulator's socket); empty when there is none.
  virtual std::string ServicePlace() { return {}; }
};

enum class LockOutcome { kAcquired, kHeldElsewhere, kFailed };

// The host's event, the instance lock and the window of a running instance.
class NamedObjects : public HostEventPort {
 public:
  virtual LockOutcome AcquireInstanceLock(const std::string& name) = 0;
  virtual void ReleaseInstanceLock() = 0;

  virtual bool FindWindow(const std::string& title) = 0;
  // Returns once the window has handled the record.
  virtual void SendCopyData(const std::string& title, const ParamInfo::Bytes& record) = 0;
  virtual void BringToFront(const std::string& title) = 0;
};

// The board selection dialog: the chosen board, or none when cancelled.
class BoardChooser {
 public:
  virtual ~BoardChooser() = default;
  virtual std::optional<std::int32_t> ChooseBoard(std::span<const std::int32_t> boards,
                                                  std::int32_t proposal) = 0;
};

enum class ShowState { kHidden, kNormal, kMinimized };

// The main frame as start-up drives it.
class MainFramePort {
 public:
  virtual ~MainFramePort() = default;
  // Creates the frame (which creates and starts the view); false when it cannot be created.
  virtual bool Create(RunContext& context) = 0;
  virtual void SetLargeIcon() = 0;
  virtual void Show(ShowState state) = 0;
  virtual void PaintNow() = 0;
  virtual void SetTitle(const std::string& title) = 0;
};

class SystemPort {
 public:
  virtual ~SystemPort() = default;
  // Blocks the calling thread.
  virtual void Sleep(int milliseconds) = 0;
  virtual void SetTextLocale(bool english) = 0;
  // The full path of the running executable.
  virtual std::string ExecutablePath() = 0;
};

}  // namespace lumora
