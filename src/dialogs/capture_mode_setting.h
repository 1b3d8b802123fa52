#pragma once
// The capture mode dialog's decisions, without widgets: which controls the check box enables,
// how the step text is read and what the view keeps after OK.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app_settings.h"

namespace lumora {

// The view's members the dialog edits.
struct CaptureModeValues {
  std::int32_t check = 0;  // CapModeFix: also apply the choice after the next start
  std::int32_t mode = 0;   // CaptureMode: 0 step, 1 seek, 2 capture only
  std::uint32_t step = 1;  // FrameStep
  bool operator==(const CaptureModeValues&) const = default;
};

class CaptureModeSetting {
 public:
  static constexpr int kStepMin = 1;  // the up-down control's range
  static constexpr int kStepMax = 1000;

  explicit CaptureModeSetting(const CaptureModeValues& values) : values_(values) {}

  const CaptureModeValues& values() const { return values_; }
  // The radios, the step edit and the up-down are enabled exactly while this holds.
  bool choices_enabled() const { return values_.check == 1; }

  // Reads the controls into the values (check box clicks and OK). -1 when the step text is
  // not an unsigned number: the check and the mode are read, the step is kept, and the caller
  // shows the validation message. So the choices follow a click on the check box even then.
  int ReadControls(bool checked, int mode, std::string_view step_text);

  // The edit's value after one up-down step (+1 or -1), kept in the up-down range.
  static std::uint32_t Stepped(std::string_view step_text, int delta);

  // What the view keeps after OK: the step in 1..1000.
  CaptureModeValues Accepted() const;

 private:
  CaptureModeValues values_;
};

// An unsigned 32-bit number with optional blanks around it; nothing for anything else.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);

// Copies the view's values into the settings of the same names.
void StoreCaptureMode(const CaptureModeValues& values, AppSettings& settings);

}  // namespace lumora
