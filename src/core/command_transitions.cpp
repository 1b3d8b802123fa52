/*
 * Sets the command states for each event of the tool, one small function per event. Most functions
 * write fixed values and leave the other groups alone, so the result depends on which events came
 * before. Entering a mode or starting stand-by resets many groups at once, and later events enable
 * what has become possible. The stretch is treated apart: Offered and Withdrawn change whether it
 * is enabled without losing its check.
 */
#include "core/command_transitions.h"

#include <initializer_list>

namespace lumora {
namespace {

// The digit in each name is the state's numeric value.
constexpr CommandState k0 = CommandState::kEnabled;
constexpr CommandState k1 = CommandState::kEnabledChecked;
constexpr CommandState k2 = CommandState::kDisabled;
constexpr CommandState k3 = CommandState::kDisabledChecked;

void SetAll(std::initializer_list<CommandState*> states, CommandState value) {
  for (CommandState* state : states)
    *state = value;
}

// The mode switch and create list are enabled here because an earlier stand-by may have disabled
// them.
void ModeEntered(CommandStates& s, CommandState open) {
  s.mode_switch = k0;
  s.create_list = k0;
  s.open = open;
  SetAll({&s.play, &s.stop, &s.pause, &s.connect, &s.capture, &s.edit_list, &s.step, &s.input_fix},
         k2);
}

}  // namespace

CommandState Offered(CommandState state) {
  if (state == k2)
    return k0;
  if (state == k3)
    return k1;
  return state;
}

CommandState Withdrawn(CommandState state) {
  if (state == k0)
    return k2;
  if (state == k1)
    return k3;
  return state;
}

void DataPlayEntered(CommandStates& states) {
  ModeEntered(states, k0);
}

void CameraCaptureEntered(CommandStates& states) {
  ModeEntered(states, k2);
}

// The camera capture entry that follows disables edit_list again but does not touch the stretch,
// so the stretch is what lasts.
void ListModeLeft(CommandStates& states) {
  states.edit_list = k0;
  states.stretch = Offered(states.stretch);
}

void MovieChosen(CommandStates& states) {
  states.play = k0;
  states.edit_list = k2;
  states.stretch = Offered(states.stretch);  // stretching is offered for movies
}

void ListChosen(CommandStates& states) {
  states.play = k0;
  states.edit_list = k0;
  // A checked stretch goes from 1 to 3 here, and MovieChosen later brings it back to 1.
  states.stretch = Withdrawn(states.stretch);  // not offered for image lists
}

void ListPlayStarting(CommandStates& states) {
  states.capture = k2;
}

void MoviePlayStarting(CommandStates& states) {
  states.capture = k0;
}

void MovieUnplayable(CommandStates& states) {
  states.capture = k2;
}

void PlayStarted(CommandStates& states) {
  states.open = k2;
  states.pause = k0;
  states.stop = k0;
  // Play stays checked while it runs but cannot be chosen again until Stopped enables it.
  states.play = k3;
  states.edit_list = k2;
}

void ListPauseToggled(CommandStates& states, bool paused) {
  states.pause = paused ? k1 : k0;
  // Stepping depends on the pause: pausing gives pause 1 and step 0, resuming gives pause 0 and
  // step 2.
  states.step = paused ? k0 : k2;
}

void MoviePauseToggled(CommandStates& states, bool paused) {
  states.pause = paused ? k1 : k0;
}

void ListPlaybackEnded(CommandStates& states) {
  states.step = k2;
}

// PlayStarted disabled the editing, and Stopped does not restore it because it also serves movies.
void ListStopped(CommandStates& states) {
  states.edit_list = k0;
}

// The steps are not touched here; ListPlaybackEnded withdraws them.
void Stopped(CommandStates& states) {
  states.open = k0;
  states.pause = k2;
  states.stop = k2;
  states.play = k0;
  states.capture = k2;
}

void CamerasListed(CommandStates& states, bool any) {
  states.connect = any ? k0 : k2;
}

void CameraConnected(CommandStates& states) {
  states.connect = k1;
  states.capture = k0;
}

// connect is left as it was; CamerasListed sets it to 0 or 2.
void CameraDisconnected(CommandStates& states) {
  states.capture = k2;
}

void StretchToggled(CommandStates& states) {
  // There is no default case, so a value outside the four states stays as it is. A disabled
  // stretch comes out enabled in either case.
  switch (states.stretch) {
    case k0:
    case k2:
      states.stretch = k1;
      break;
    case k1:
    case k3:
      states.stretch = k0;
      break;
  }
}

void InputFixToggled(CommandStates& states) {
  // The disabled states 2 and 3 match neither test and stay.
  if (states.input_fix == k0)
    states.input_fix = k1;
  else if (states.input_fix == k1)
    states.input_fix = k0;
}

void StandbyStarted(CommandStates& s) {
  // Checks are dropped, not kept: a stretch of 1 becomes 2, and StandbyLeft then sets it to 0.
  SetAll({&s.open, &s.play, &s.stop, &s.pause, &s.connect, &s.capture, &s.edit_list, &s.step,
          &s.stretch, &s.create_list, &s.mode_switch, &s.input_fix},
         k2);
  s.standby = k1;
}

void ServedSourceShown(CommandStates& states) {
  states.input_fix = k0;
}

void StandbyChecked(CommandStates& states) {
  states.standby = k1;
}

// Only these two groups are restored; the others stay as stand-by left them until a mode is
// entered.
void StandbyLeft(CommandStates& states) {
  states.standby = k0;
  states.stretch = k0;
}

void HostRestartBegun(CommandStates& states) {
  states.standby = k3;
}

}  // namespace lumora
