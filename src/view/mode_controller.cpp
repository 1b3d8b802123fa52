#include "view/mode_controller.h"

#include "core/command_transitions.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "serving/status_texts.h"

namespace lumora {

void ModeController::StartView() {
  const AppSettings& settings = context_.settings();
  capture_ = CaptureSettings{settings.frame_step, settings.capture_mode, settings.cap_mode_fix};
  if (settings.wakeup_mode == WakeupMode::kUser || settings.wakeup_mode == WakeupMode::kHost) {
    standby_.StartStandby();  // its result is not looked at
    ports_.board.Begin();
    StandbyChecked(context_.command_states());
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
  DataPlayEntered(context_.command_states());
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kDataPlay));
  state_.source_text = LoadString(string_id::kOpenFilePrompt);
  state_.source_suffix.clear();
}

void ModeController::EnterCameraCaptureMode() {
  state_.source_failed = false;  // a failed stand-by start is behind us: layout runs again
  state_.strip_hot = state_.movie_open = state_.paused = false;
  state_.camera_connected = state_.list_shown = false;
  EnterCameraMode(context_.settings());
  CameraCaptureEntered(context_.command_states());
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kCameraCapture));
  state_.source_text.clear();
  state_.source_suffix.clear();
  cameras_.CreateCameraList();
}

void ModeController::SwitchMode() {
  ReleaseShownSource();
  switch (context_.settings().mode) {
    case SourceKind::kCamera:
      EnterDataPlayMode();
      break;
    case SourceKind::kImageListOrFolder:
      ListModeLeft(context_.command_states());
      [[fallthrough]];
    case SourceKind::kMovie:
      EnterCameraCaptureMode();
      break;
    default:
      break;
  }
  ports_.status.SetStatusText(status_pane::kPicture, {});
  ports_.status.SetStatusText(status_pane::kPosition, {});
  ports_.surface.Redraw();
}

void ModeController::ReleaseShownSource() {
  switch (context_.settings().mode) {
    case SourceKind::kMovie:
      // The source lets go of the video window before the data play window holding it goes.
      sources_.movie.Release();
      if (ports_.data_play_window.exists())
        ports_.data_play_window.Destroy();
      if (ports_.slider.exists())
        ports_.slider.Destroy();
      break;
    case SourceKind::kImageListOrFolder:
      playback_.StopListPlayback();
      break;
    case SourceKind::kCamera:
      // In camera capture mode the list is up; in stand-by it is not.
      if (ports_.camera_list.exists())
        ports_.camera_list.Destroy();
      ReleaseCamera(sources_.camera, ports_.video_windows);
      break;
    default:
      break;
  }
}

void ModeController::Destroy() {
  ReleaseShownSource();
  ports_.board.End();
}

}  // namespace lumora
