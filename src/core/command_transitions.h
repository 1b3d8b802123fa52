#pragma once
// Every change of the command states while the tool runs, one function per event that changes
// them: the only writers of CommandStates. The handlers call the one of what just happened; the
// main frame applies what they leave (and only reads them). Values other than the four states
// pass through the transforms that keep a check (Offered, Withdrawn, the toggles) unchanged.

#include "core/command_states.h"

namespace lumora {

// 2 becomes 0 and 3 becomes 1 (offered again, check kept); other values stay.
CommandState Offered(CommandState state);
// 0 becomes 2 and 1 becomes 3 (withdrawn, check kept); other values stay.
CommandState Withdrawn(CommandState state);

// The modes. Entering data play or camera capture (EnterDataPlayMode, EnterCameraCaptureMode):
// mode switch and create list enabled, open enabled for data play only, the rest disabled;
// stretch and stand-by left as they are.
void DataPlayEntered(CommandStates& states);
void CameraCaptureEntered(CommandStates& states);
// The mode switch left an image list for camera capture: its editing and the stretch are
// offered again (the camera capture entry follows).
void ListModeLeft(CommandStates& states);

// The open commands: a movie or an image list was chosen to play.
void MovieChosen(CommandStates& states);
void ListChosen(CommandStates& states);

// Data play. Play of an image list withdraws the screen capture before the list is read, Play
// of a movie offers it before the movie is opened; either Play that started ends with
// PlayStarted.
void ListPlayStarting(CommandStates& states);
void MoviePlayStarting(CommandStates& states);
// A movie that cannot be played stays stopped: the capture offered at its Play is withdrawn.
void MovieUnplayable(CommandStates& states);
void PlayStarted(CommandStates& states);
// Pause 32775 toggled to `paused`; a list's steps run only while paused.
void ListPauseToggled(CommandStates& states, bool paused);
void MoviePauseToggled(CommandStates& states, bool paused);
// The list engine let go of its list: the steps are withdrawn.
void ListPlaybackEnded(CommandStates& states);
// Stop 32776: of an image list, which then offers its editing, and the common end of every Stop.
void ListStopped(CommandStates& states);
void Stopped(CommandStates& states);

// Camera capture: the cameras were listed (`any`: at least one), one was connected or
// disconnected.
void CamerasListed(CommandStates& states, bool any);
void CameraConnected(CommandStates& states);
void CameraDisconnected(CommandStates& states);

// The user's toggles: stretch 32783 (0 or 2 becomes 1, 1 or 3 becomes 0) and video input fixed
// 32830 (0 becomes 1, 1 becomes 0).
void StretchToggled(CommandStates& states);
void InputFixToggled(CommandStates& states);

// Stand-by. A start disables every command but stand-by, which it checks; a list, folder or
// movie shown for the board then offers "input fixed". The view's start in stand-by and a failed
// entry by 32822 check stand-by (the failed entry then leaves it); leaving it offers stand-by and
// the stretch again; a host's record withdraws stand-by, checked, while it restarts.
void StandbyStarted(CommandStates& states);
void ServedSourceShown(CommandStates& states);
void StandbyChecked(CommandStates& states);
void StandbyLeft(CommandStates& states);
void HostRestartBegun(CommandStates& states);

}  // namespace lumora
