#pragma once
// The command-state rules as pure functions: which state governs which command and when a
// command may run. How the states change is core/command_transitions.h.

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

// Checked: 1 or 3.
constexpr bool Checked(CommandState state) {
  return state == CommandState::kEnabledChecked || state == CommandState::kDisabledChecked;
}

}  // namespace lumora
