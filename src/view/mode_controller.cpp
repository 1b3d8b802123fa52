#include "view/mode_controller.h"

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "serving/status_texts.h"
#include "view/command_rules.h"

namespace lumora {

void ModeController::StartView() {
  const AppSettings& settings = context_.settings();
  capture_ = CaptureSettings{settings.frame_step, settings.capture_mode, settings.cap_mode_fix};
  if (settings.wakeup_mode == WakeupMode::kUser || settings.wakeup_mode == WakeupMode::kHost) {
    standby_.StartStandby();  // its result is not looked at
    ports_.board.Begin();
    context_.command_states().standby = CommandState::kEnabledChecked;
    return;
  }
  switch (settings.mode) {
    case SourceKind::kMovie:
    case SourceKind::kImageListOrFolder:
      EnterDataPlayMode();
      break;
    case SourceKind::kCamera:
      EnterCameraCaptureMode();
      break;
    default:
      break;  // no mode is entered
  }
  ports_.board.Begin();
}

void ModeController::EnterDataPlayMode() {
  state_.source_failed = false;  // a failed stand-by start is behind us: layout runs again
  state_.strip_hot = true;
  state_.movie_open = state_.paused = state_.camera_connected = state_.list_shown = false;
  EnterMovieMode(context_.settings());
  SetModeEntryStates(context_.command_states(), CommandState::kEnabled);
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kDataPlay));
  state_.source_text = LoadString(string_id::kOpenFilePrompt);
  state_.source_suffix.clear();
}

void ModeController::EnterCameraCaptureMode() {
  state_.source_failed = false;  // a failed stand-by start is behind us: layout runs again
  state_.strip_hot = state_.movie_open = state_.paused = false;
  state_.camera_connected = state_.list_shown = false;
  EnterCameraMode(context_.settings());
  SetModeEntryStates(context_.command_states(), CommandState::kDisabled);
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kCameraCapture));
  state_.source_text.clear();
  state_.source_suffix.clear();
  cameras_.CreateCameraList();
}

void ModeController::SwitchMode() {
  CommandStates& states = context_.command_states();
  switch (context_.settings().mode) {
    case SourceKind::kCamera:
      if (ports_.camera_list.exists())
        ports_.camera_list.Destroy();
      ReleaseCamera(sources_.camera, ports_.video_windows);
      EnterDataPlayMode();
      break;
    case SourceKind::kImageListOrFolder:
      playback_.StopListPlayback();
      states.edit_list = CommandState::kEnabled;
      ports_.status.SetStatusText(status_pane::kPicture, {});
      ports_.status.SetStatusText(status_pane::kPosition, {});
      states.stretch = Offered(states.stretch);
      [[fallthrough]];
    case SourceKind::kMovie:
      if (state_.movie_open && ports_.slider.exists())
        ports_.slider.Destroy();
      sources_.movie.Release();
      EnterCameraCaptureMode();
      break;
    default:
      break;
  }
  ports_.status.SetStatusText(status_pane::kPicture, {});
  ports_.status.SetStatusText(status_pane::kPosition, {});
  ports_.surface.Redraw();
}

void ModeController::StopSourceForStandby() {
  switch (context_.settings().mode) {
    case SourceKind::kCamera:
      ports_.camera_list.Destroy();
      ReleaseCamera(sources_.camera, ports_.video_windows);
      break;
    case SourceKind::kImageListOrFolder:
      playback_.StopListPlayback();
      [[fallthrough]];
    case SourceKind::kMovie:
      if (state_.movie_open)
        ports_.slider.Destroy();
      sources_.movie.Release();
      break;
    default:
      break;
  }
}

void ModeController::Destroy() {
  const bool standby = context_.settings().wakeup_mode != WakeupMode::kNone;
  switch (context_.settings().mode) {
    case SourceKind::kCamera:
      ReleaseCamera(sources_.camera, ports_.video_windows);
      if (!standby && ports_.camera_list.exists())
        ports_.camera_list.Destroy();
      break;
    case SourceKind::kImageListOrFolder:
      playback_.StopListPlayback();
      break;
    case SourceKind::kMovie:
      sources_.movie.Release();
      if (state_.movie_open) {
        if (ports_.slider.exists())
          ports_.slider.Destroy();
        if (standby && ports_.data_play_window.exists())
          ports_.data_play_window.Destroy();
      }
      break;
    default:
      break;
  }
  ports_.board.End();
}

}  // namespace lumora
