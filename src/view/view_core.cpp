/*
 * Routes the view's commands and mouse release to the pieces that carry them out, and gathers the
 * state that painting needs. A command first passes its entry in the command states, then goes
 * either to a piece owned here (opening, cameras, options, modes, stand-by) or through a seam
 * (playback, capture, list editor). All pieces work on the same shared state by reference, so a
 * change made by one is seen by the others.
 */
#include "view/view_core.h"

#include "view/command_rules.h"

namespace lumora {

// Declaration order matters: modes_ takes cameras_, and standby_commands_ takes modes_, so each
// must be constructed before the piece that holds it.
ViewCore::ViewCore(const ViewShared& shared, ViewSeams seams)
    : context_(shared.context),
      sources_(shared.sources),
      ports_(shared.ports),
      seams_(seams),
      state_(shared.state),
      capture_(shared.capture),
      placement_(shared.placement),
      cameras_(
          context_, state_, sources_.camera,
          {ports_.camera_list, ports_.surface, ports_.video_windows, ports_.status, ports_.close}),
      hot_strip_(context_, state_, ports_.surface),
      open_commands_(context_, state_, ports_.files, ports_.surface),
      options_(context_, capture_, sources_, placement_, seams_.capture_mode_dialog),
      modes_(context_, state_, capture_, sources_,
             {ports_.board, ports_.status, ports_.surface, ports_.slider, ports_.data_play_window,
              ports_.camera_list, ports_.video_windows},
             cameras_, seams_.playback, seams_.standby),
      standby_commands_(context_, state_, {ports_.board, ports_.status, ports_.surface}, modes_,
                        placement_, {seams_.standby, seams_.standby_dialog}) {}

void ViewCore::StartView() {
  modes_.StartView();
}

bool ViewCore::OnCommand(CommandId command) {
  const std::optional<CommandState> state = StateOf(context_.command_states(), command);
  if (!state)
    return false;  // not a command of the view
  // A disabled command is swallowed here and reported as handled. In stand-by, for example,
  // StartStandby has set play to kDisabled, so kPlay returns true without reaching the engine,
  // while kStandby stays kEnabledChecked and can still run to leave the mode.
  if (!Runnable(*state))
    return true;
  PlaybackEngine& playback = seams_.playback;
  switch (command) {
    case CommandId::kOpenMovie:
      open_commands_.OpenMovie();
      return true;
    case CommandId::kOpenList:
      open_commands_.OpenList();
      return true;
    case CommandId::kPlay:
      return playback.Play();
    case CommandId::kPause:
      return playback.Pause();
    case CommandId::kStop:
      return playback.Stop();
    case CommandId::kStepForward:
      return playback.StepForward();
    case CommandId::kStepBack:
      return playback.StepBack();
    case CommandId::kModeSwitch:
      modes_.SwitchMode();
      return true;
    case CommandId::kConnect:
      cameras_.ToggleConnection();
      return true;
    case CommandId::kScreenCapture:
      return seams_.capture.Capture();
    case CommandId::kCreateList:
      // Any answer but kUnavailable counts as handled; false is left for a seam that has no editor
      // to offer.
      return seams_.list_editor.CreateImageList() != DialogAnswer::kUnavailable;
    case CommandId::kEditList:
      return seams_.list_editor.EditImageList(state_.source_text) != DialogAnswer::kUnavailable;
    case CommandId::kStretch:
      options_.ToggleStretch();
      return true;
    case CommandId::kInputFix:
      options_.ToggleInputFix();
      return true;
    case CommandId::kCaptureModeSettings:
      options_.CaptureModeSettings();
      return true;
    case CommandId::kStandby:
      standby_commands_.Toggle();
      return true;
    // Reached by a command that has a state but no case above; it is reported as not handled.
    default:
      return false;
  }
}

void ViewCore::OnLeftButtonUp() {
  if (hot_strip_.OnLeftButtonUp())
    open_commands_.OpenMovie();  // whatever the command states say
}

DisplayInputs ViewCore::display_inputs() const {
  DisplayInputs in;
  in.client = ports_.surface.client_area();
  in.mode = context_.settings().mode;
  in.movie_open = state_.movie_open;
  in.list_shown = state_.list_shown;
  in.camera_connected = state_.camera_connected;
  in.movie_fit = {sources_.movie.fit_mode(), sources_.movie.video_rect()};
  in.camera_fit = {sources_.camera.fit_mode(), sources_.camera.video_rect()};
  return in;
}

}  // namespace lumora
