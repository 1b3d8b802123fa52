#include "view/screen_capture.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "resources/string_table.h"

namespace lumora {
namespace {

std::filesystem::path UserPicturesFolder() {
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures)
    return pictures;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / "Pictures";
}

}  // namespace

std::filesystem::path CaptureFolder(const std::string& program_directory) {
  if (!program_directory.empty() && ::access(program_directory.c_str(), W_OK | X_OK) == 0)
    return std::filesystem::path(program_directory) / "";
  const std::filesystem::path folder = UserPicturesFolder() / "Lumora2" / "";
  std::error_code ignored;  // a folder that cannot be made fails the save, which reports it
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::string DataPlayCaptureName(std::uint32_t number) {
  return FormatText("DataPlay Capture%04u.bmp", number);
}

std::string CameraCaptureName(std::uint32_t number) {
  return FormatText("CapCam Capture%04u.bmp", number);
}

bool ScreenCapture::Capture() {
  std::filesystem::path path;
  int saved = -1;
  bool had_frame = false;
  switch (context_.settings().mode) {
    case SourceKind::kMovie:
      path = CaptureFolder(context_.identity().program_directory) /
             DataPlayCaptureName(data_play_capture_count_++);
      had_frame = sources_.movie.opened();
      saved = sources_.movie.SaveFrame(path);
      break;
    case SourceKind::kCamera:
      path = CaptureFolder(context_.identity().program_directory) /
             CameraCaptureName(camera_capture_count_++);
      had_frame = sources_.camera.connected();
      saved = sources_.camera.SaveFrame(path);
      break;
    default:
      return true;
  }
  if (saved == 0 && had_frame)
    status_.SetStatusText(status_pane::kMessage, path.string());
  return true;
}

}  // namespace lumora
