/*
 * Maps a command to the one field of CommandStates that governs it. Both public look-ups share a
 * single switch: StateFor returns a pointer into the caller's own struct, so a write through it
 * changes the live state, while StateOf copies the value out.
 */
#include "view/command_rules.h"

namespace lumora {
namespace {

// One table for the const and the mutable look-up.
template <typename States>
auto StatePointer(States& states, CommandId command) -> decltype(&states.stretch) {
  // The return type follows the constness of `states`, so the const look-up yields a pointer to
  // const. Each field returned here must have the type of `stretch`.
  switch (command) {
    case CommandId::kStretch:
      return &states.stretch;
    case CommandId::kOpenMovie:
    case CommandId::kOpenList:
      return &states.open;
    case CommandId::kPlay:
      return &states.play;
    case CommandId::kStop:
      return &states.stop;
    case CommandId::kPause:
      return &states.pause;
    case CommandId::kConnect:
      return &states.connect;
    case CommandId::kScreenCapture:
      return &states.capture;
    case CommandId::kEditList:
      return &states.edit_list;
    case CommandId::kStepForward:
    case CommandId::kStepBack:
      return &states.step;
    case CommandId::kCreateList:
      return &states.create_list;
    case CommandId::kModeSwitch:
      return &states.mode_switch;
    case CommandId::kStandby:
      return &states.standby;
    case CommandId::kInputFix:
    case CommandId::kCaptureModeSettings:
      return &states.input_fix;
    // Null means that no state governs the command; StateOf turns it into nullopt, callers of
    // StateFor must test for it.
    default:
      return nullptr;
  }
}

}  // namespace

CommandState* StateFor(CommandStates& states, CommandId command) {
  return StatePointer(states, command);
}

std::optional<CommandState> StateOf(const CommandStates& states, CommandId command) {
  const CommandState* state = StatePointer(states, command);
  if (state == nullptr)
    return std::nullopt;
  return *state;
}

}  // namespace lumora
