/*
 * Serves stand-by signals from the one shared camera source. Start must run its steps in order:
 * settings, Init, device list, Connect, video window, Run. It records the outcome in the shared
 * state as source_failed or camera_connected. Once Init has succeeded, each later failure releases
 * the camera and hides its window before returning.
 */
#include "serving/served_camera.h"

#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "serving/status_texts.h"

namespace lumora {

void ServedCamera::ShowConnectFailure() {
  parts_.ports.messages.Show(MessageBox{"Lumora2 Error",
                                        LoadString(string_id::kCameraConnectFailed),
                                        MessageIcon::kError, MessageButtons::kOk});
}

int ServedCamera::Start() {
  RunContext& context = parts_.context;
  ServedState& state = parts_.state;
  DSFunctionCam& camera = parts_.sources.camera;
  const ServingPorts& ports = parts_.ports;
  ServeSourceKind(context.settings(), SourceKind::kCamera);
  camera.SetSettings(CameraSettingsFrom(context.settings()));
  if (camera.Init() != 0) {
    ShowConnectFailure();
    state.source_failed = true;
    return -1;
  }
  const std::vector<std::string> names = camera.EnumerateDevices();
  // The camera number is the record's first character as a digit; anything else names no camera.
  const std::u16string_view name = FieldText(context.record().param_name);
  // Only the first character counts: "2" gives 2, and "12" gives 1. An empty name gives -1 and a
  // space gives 32 - 48 = -16, both of which the range check turns down.
  const std::int32_t device = name.empty() ? -1 : static_cast<std::int32_t>(name[0]) - u'0';
  if (device < 0 || device >= static_cast<std::int32_t>(names.size())) {
    ShowConnectFailure();
    state.source_failed = true;
    ReleaseCamera(camera, ports.video_windows);
    return -1;
  }
  const ParamInfo& record = context.record();
  if (camera.Connect(device, record.xlng, record.ylng) != 0) {
    ReleaseCamera(camera, ports.video_windows);
    state.source_failed = true;
    return -1;
  }
  // The camera connected: the stored choice may have found it elsewhere in the list.
  const std::int32_t connected = camera.connected_device();
  // The connected number is checked before it indexes the names; if it lies outside the list, the
  // requested device, already checked above, supplies the name.
  state.source_text = names[static_cast<std::size_t>(
      connected >= 0 && connected < static_cast<std::int32_t>(names.size()) ? connected : device)];
  camera.AttachVideoWindow(ports.video_windows.camera_window());
  camera.Run();
  ports.status.SetStatusText(status_pane::kPicture,
                             PictureSizeText(camera.video_width(), camera.video_height()));
  // Empties the position pane, so that no earlier text stands beside the camera's picture size.
  ports.status.SetStatusText(status_pane::kPosition, {});
  state.camera_connected = true;
  return 0;
}

std::int32_t ServedCamera::Write(std::int32_t image_id) {
  return writer_ != nullptr ? parts_.sources.camera.WriteFrameToBoard(*writer_, image_id) : -1;
}

// Without a connection the sequence stays unset, and JournalLine then leaves that field out.
ServedPicture ServedCamera::DescribeWrite(std::int32_t image_id, std::int32_t result) const {
  ServedPicture picture;
  picture.image_id = image_id;
  picture.result = result;
  if (parts_.sources.camera.connected())
    picture.sequence = parts_.sources.camera.taken_sequence();
  return picture;
}

// Before a frame is there, the position keeps the default of SourcePosition.
SourcePosition ServedCamera::Position() const {
  SourcePosition where;
  // The newest capture's sequence number: what the next signal would get.
  if (const auto frame = parts_.sources.camera.CurrentFrame(); frame)
    where.position = static_cast<std::int64_t>(frame->sequence);
  return where;
}

std::string CameraCaptureName(std::uint32_t number) {
  // Number 7 gives "CapCam Capture0007.bmp"; a number above 9999 makes the name longer and is not
  // cut.
  return FormatText("CapCam Capture%04u.bmp", number);
}

std::string ServedCamera::CaptureName(std::uint32_t number) const {
  return CameraCaptureName(number);
}

bool ServedCamera::HasPicture() const {
  return parts_.sources.camera.connected();
}

int ServedCamera::SavePicture(const std::filesystem::path& path) {
  return parts_.sources.camera.SaveFrame(path);
}

}  // namespace lumora
