#include "view/command_rules.h"

namespace lumora {
namespace {

// One table for the const and the mutable look-up.
template <typename States>
auto StatePointer(States& states, CommandId command) -> decltype(&states.stretch) {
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

void SetModeEntryStates(CommandStates& states, CommandState open) {
  states.mode_switch = CommandState::kEnabled;
  states.create_list = CommandState::kEnabled;
  states.open = open;
  for (CommandState* disabled :
       {&states.play, &states.stop, &states.pause, &states.connect, &states.capture,
        &states.edit_list, &states.step, &states.input_fix})
    *disabled = CommandState::kDisabled;
}

CommandState Offered(CommandState state) {
  if (state == CommandState::kDisabled)
    return CommandState::kEnabled;
  if (state == CommandState::kDisabledChecked)
    return CommandState::kEnabledChecked;
  return state;
}

CommandState Withdrawn(CommandState state) {
  if (state == CommandState::kEnabled)
    return CommandState::kDisabled;
  if (state == CommandState::kEnabledChecked)
    return CommandState::kDisabledChecked;
  return state;
}

CommandState StretchToggled(CommandState state) {
  switch (state) {
    case CommandState::kEnabled:
    case CommandState::kDisabled:
      return CommandState::kEnabledChecked;
    case CommandState::kEnabledChecked:
    case CommandState::kDisabledChecked:
      return CommandState::kEnabled;
  }
  return state;
}

CommandState InputFixToggled(CommandState state) {
  if (state == CommandState::kEnabled)
    return CommandState::kEnabledChecked;
  if (state == CommandState::kEnabledChecked)
    return CommandState::kEnabled;
  return state;
}

}  // namespace lumora
