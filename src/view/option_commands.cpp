#include "view/option_commands.h"

#include <algorithm>

#include "view/command_rules.h"

namespace lumora {

void OptionCommands::ToggleStretch() {
  CommandState& stretch = context_.command_states().stretch;
  stretch = StretchToggled(stretch);
  const bool on = stretch == CommandState::kEnabledChecked;
  const Stretch fit = on ? Stretch::kFillArea : Stretch::kKeepAspect;
  sources_.movie.SetStretch(fit);
  sources_.camera.set_stretch(fit);
  placement_.Refit();
}

void OptionCommands::ToggleInputFix() {
  CommandState& input_fix = context_.command_states().input_fix;
  input_fix = InputFixToggled(input_fix);
}

void OptionCommands::CaptureModeSettings() {
  CaptureModeChoice choice{capture_.cap_mode_fix != 0, capture_.capture_mode, capture_.frame_step};
  if (capture_dialog_.Run(choice) != DialogAnswer::kOk)
    return;
  capture_.cap_mode_fix = choice.change_settings ? 1 : 0;
  capture_.capture_mode = choice.capture_mode;
  capture_.frame_step =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(choice.frame_step, 1, 1000));
  AppSettings& settings = context_.settings();
  settings.capture_mode = capture_.capture_mode;
  settings.frame_step = capture_.frame_step;
  settings.cap_mode_fix = capture_.cap_mode_fix;
}

}  // namespace lumora
