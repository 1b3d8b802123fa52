/*
 * Applies the view's options, keeping the command states, the sources, the live capture values and
 * the settings in step.
 */
#include "view/option_commands.h"

#include <algorithm>

#include "core/command_transitions.h"

namespace lumora {

void OptionCommands::ToggleStretch() {
  CommandStates& states = context_.command_states();
  StretchToggled(states);
  // Read after the toggle, so this is the new state; anything but enabled and checked means
  // keeping the aspect.
  const bool on = states.stretch == CommandState::kEnabledChecked;
  const Stretch fit = on ? Stretch::kFillArea : Stretch::kKeepAspect;
  sources_.movie.SetStretch(fit);
  sources_.camera.set_stretch(fit);
  placement_.Refit();
}

void OptionCommands::ToggleInputFix() {
  InputFixToggled(context_.command_states());
}

void OptionCommands::CaptureModeSettings() {
  CaptureModeChoice choice{capture_.cap_mode_fix != 0, capture_.capture_mode, capture_.frame_step};
  if (capture_dialog_.Run(choice) != DialogAnswer::kOk)
    return;
  capture_.cap_mode_fix = choice.change_settings ? 1 : 0;
  capture_.capture_mode = choice.capture_mode;
  // Clamped as a 64-bit value, so the narrowing cannot lose digits: 0 becomes 1 and 5000 becomes
  // 1000.
  capture_.frame_step =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(choice.frame_step, 1, 1000));
  AppSettings& settings = context_.settings();
  settings.capture_mode = capture_.capture_mode;
  settings.frame_step = capture_.frame_step;
  settings.cap_mode_fix = capture_.cap_mode_fix;
}

}  // namespace lumora
