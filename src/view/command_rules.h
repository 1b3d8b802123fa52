#pragma once
// The command-state rules and 4.1 as pure functions: which state governs which
// command, when a command may run, and the transformations the handlers apply.

#include <optional>

#include "core/command_states.h"
#include "resources/command_ids.h"

namespace lumora {

// The state that governs `command` (32828 answers the state of `input_fix`, which governs its
// enabling only); none for the frame's and the application's own commands.
CommandState* StateFor(CommandStates& states, CommandId command);
std::optional<CommandState> StateOf(const CommandStates& states, CommandId command);

// States 2 and 3 keep a command from running; any other value leaves it to the look it has.
constexpr bool Runnable(CommandState state) {
  return state != CommandState::kDisabled && state != CommandState::kDisabledChecked;
}

// EnterDataPlayMode / EnterCameraCaptureMode step 2: mode switch and create list enabled, open
// as given, the rest disabled; stretch and stand-by left as they are.
void SetModeEntryStates(CommandStates& states, CommandState open);

// 2 becomes 0 and 3 becomes 1 (offered again, check kept); other values stay.
CommandState Offered(CommandState state);
// 0 becomes 2 and 1 becomes 3 (withdrawn, check kept); other values stay.
CommandState Withdrawn(CommandState state);
// The stretch toggle: 0 or 2 becomes 1, 1 or 3 becomes 0; other values stay.
CommandState StretchToggled(CommandState state);
// The video input fixed toggle: 0 becomes 1, 1 becomes 0; other values stay.
CommandState InputFixToggled(CommandState state);
// Checked: 1 or 3.
constexpr bool Checked(CommandState state) {
  return state == CommandState::kEnabledChecked || state == CommandState::kDisabledChecked;
}

}  // namespace lumora
