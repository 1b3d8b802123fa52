/*
 * Fills the camera list and carries out the connect command, which either starts the video of the
 * list's selected camera or releases the camera and fills the list again. The shared flag
 * camera_connected picks the branch and changes only after the camera calls of that branch are
 * done. When listing or connecting fails, the camera is released and the main window is asked to
 * close.
 */
#include "view/camera_commands.h"

#include "core/command_transitions.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "serving/media_sources.h"
#include "serving/status_texts.h"
#include "sources/camera/ds_function_cam.h"
#include "view/display_layout.h"

namespace lumora {
namespace {

// Turns position and size into edges: x 10 with width 30 gives a right edge of 40.
VideoRect ToVideoRect(const PixelRect& r) {
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace

void CameraCommands::CreateCameraList() {
  ports_.camera_list.Create(ToVideoRect(CameraListRect(ports_.surface.client_area())));
  FillCameraList();
}

void CameraCommands::FillCameraList() {
  CommandStates& states = context_.command_states();
  camera_.SetSettings(CameraSettingsFrom(context_.settings()));
  // 0 lists the devices and 1 means that there is no camera; any other value is a failure.
  const int found = camera_.Init();
  if (found == 0) {
    ports_.camera_list.SetEntries(camera_.EnumerateDevices());
    CamerasListed(states, true);
    ports_.camera_list.SetVisible(true);
    ports_.camera_list.Place(ToVideoRect(CameraListRect(ports_.surface.client_area())));
  } else if (found == 1) {
    ports_.camera_list.SetVisible(false);
    state_.source_text = LoadString(string_id::kNoCameraConnected);
    CamerasListed(states, false);
  } else {
    ReleaseCamera(camera_, ports_.video_windows);
    ports_.close.PostCloseRequest();
    return;
  }
  ports_.camera_list.SelectFirst();
}

void CameraCommands::ToggleConnection() {
  if (state_.camera_connected)
    Disconnect();
  else
    Connect();
}

void CameraCommands::Connect() {
  const ParamInfo& record = context_.record();
  CameraSettings settings = CameraSettingsFrom(context_.settings());
  settings.camera_choice = {};  // the list's entry is the camera, whatever stand-by stored
  camera_.SetSettings(settings);
  const int connected =
      camera_.Connect(ports_.camera_list.selected_index(), record.xlng, record.ylng);
  state_.source_text = ports_.camera_list.selected_text();
  ports_.camera_list.SetVisible(false);
  // The flag and the command states are still untouched here, so a failed attempt leaves them as
  // they were.
  if (connected != 0) {
    ReleaseCamera(camera_, ports_.video_windows);
    ports_.close.PostCloseRequest();
    return;
  }
  camera_.AttachVideoWindow(ports_.video_windows.camera_window());
  camera_.Run();
  ports_.status.SetStatusText(status_pane::kPicture,
                              PictureSizeText(camera_.video_width(), camera_.video_height()));
  CameraConnected(context_.command_states());
  state_.camera_connected = true;
  ports_.surface.Redraw();
}

void CameraCommands::Disconnect() {
  ReleaseCamera(camera_, ports_.video_windows);
  // Connect cleared camera_choice in the camera's settings; this puts the stored ones back.
  camera_.SetSettings(CameraSettingsFrom(context_.settings()));
  camera_.Init();
  // Even if this asks for closing, the steps below still run and the flag ends up false.
  FillCameraList();
  ports_.status.SetStatusText(status_pane::kPicture, {});
  ports_.status.SetStatusText(status_pane::kPosition, {});
  CameraDisconnected(context_.command_states());
  state_.camera_connected = false;
  ports_.surface.Redraw();
}

}  // namespace lumora
