#pragma once
// The application object: runs start-up once before the event loop, owns the run context that
// start-up fills in (the record, the settings, the command states, the host's event) and the
// instance lock, and releases the lock and the board device at process end. UI-free: everything
// outside goes through the ports of startup_ports.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/message_port.h"
#include "core/param_info.h"
#include "core/run_context.h"
#include "core/settings_store.h"
#include "shell/startup_ports.h"

namespace lumora {

// Product version of the driver that cannot deliver YUY2 pictures.
inline constexpr const char* kDriverWithoutYuy2 = "1, 4, 0, 12";
// The board library from which on YUY2 is supported.
inline constexpr float kYuy2LibraryVersion = 16974592.0f;

// The fields of a host form that were refused, with the arguments as given:
// board="16", xlng="0". Message 167 names them.
std::string BadParametersText(std::uint8_t launch_error,
                              const std::vector<std::u16string>& arguments);

struct StartupPorts {
  StartupBoard& board;
  NamedObjects& objects;
  MessagePort& messages;
  BoardChooser& chooser;
  MainFramePort& frame;
  SystemPort& system;
  SettingsStore& store;
};

class CLumoraApp {
 public:
  explicit CLumoraApp(StartupPorts ports);
  CLumoraApp(const CLumoraApp&) = delete;
  CLumoraApp& operator=(const CLumoraApp&) = delete;

  // Start-up. True: run the event loop. False: end the process (after a failure, a
  // cancelled board choice, or a hand-over to the instance already serving the board).
  bool InitInstance(const std::vector<std::u16string>& arguments);
  // Process end: releases the instance lock and closes the board device.
  void ExitInstance();

  // The board device handle, 0 while none is open; the board session provides it.
  void SetDeviceProvider(std::function<std::int32_t()> provider) {
    device_provider_ = std::move(provider);
  }

  // What start-up worked out, for the main frame, the view and the rest of the run.
  RunContext& context() { return context_; }
  const RunContext& context() const { return context_; }

  // True when start-up ended by handing the host's record to the running instance.
  bool handed_over() const { return handed_over_; }

 private:
  bool Fail();
  void ShowError(const std::string& text);
  // Chooses the board for `record` and names the window after it; false when none was chosen.
  bool SelectBoard(const BoardList& boards, std::int32_t count, ParamInfo& record,
                   RunIdentity& identity);
  bool HandOver(const ParamInfo& record, const std::string& title);
  bool Yuy2Supported();
  std::int32_t Device() const { return device_provider_ ? device_provider_() : 0; }

  StartupPorts ports_;
  std::function<std::int32_t()> device_provider_;
  RunContext context_;
  bool lock_held_ = false;
  bool handed_over_ = false;
};

}  // namespace lumora
