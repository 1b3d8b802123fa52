/*
 * Reads and bounds the capture mode dialog's input. ReadControls stores the step as typed,
 * Accepted limits a copy to 1..1000, and StoreCaptureMode moves such values into the settings.
 */
#include "dialogs/capture_mode_setting.h"

#include <algorithm>
#include <limits>

namespace lumora {

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  if (text.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    // The limit check after each digit keeps this 64-bit sum from wrapping, however long the text
    // is.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max())
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

int CaptureModeSetting::ReadControls(bool checked, int mode, std::string_view step_text) {
  // In the controls' order: the check box and the radios are read before the step fails.
  values_.check = checked ? 1 : 0;
  values_.mode = mode;
  const std::optional<std::uint32_t> step = ParseUnsigned(step_text);
  if (!step)
    return -1;
  values_.step = *step;
  return 0;
}

std::uint32_t CaptureModeSetting::Stepped(std::string_view step_text, int delta) {
  // Unreadable text counts as 1, so +1 gives 2. The signed 64-bit sum lets 0 - 1 clamp to 1
  // instead of wrapping.
  const std::int64_t now = ParseUnsigned(step_text).value_or(kStepMin);
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(now + delta, kStepMin, kStepMax));
}

CaptureModeValues CaptureModeSetting::Accepted() const {
  CaptureModeValues kept = values_;
  kept.step = std::clamp<std::uint32_t>(values_.step, kStepMin, kStepMax);
  // A typed 0 becomes 1 and 5000 becomes 1000.
  return kept;
}

void StoreCaptureMode(const CaptureModeValues& values, AppSettings& settings) {
  settings.capture_mode = values.mode;
  settings.frame_step = static_cast<std::int32_t>(values.step);
  settings.cap_mode_fix = values.check;
}

}  // namespace lumora
