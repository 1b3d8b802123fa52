#include "view/screen_capture.h"

#include <stdlib.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <system_error>

namespace lumora {
namespace {

// An installed program's folder: the package manager's, never the user's.
bool IsSystemFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  const std::string path = std::filesystem::weakly_canonical(folder, ignored).string() + "/";
  return path.starts_with("/usr/") || path.starts_with("/opt/");
}

// Whether this user can create files in `folder`, found by creating one: the permission bits
// alone say yes to root everywhere, and nothing of a read-only or special file system.
bool CanCreateFilesIn(const std::filesystem::path& folder) {
  std::string probe = (folder / ".lumora2-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0)
    return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// The user's pictures folder as the desktop names it (user-dirs, localised names included).
std::filesystem::path UserPicturesFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty())
    return pictures.toStdString();
  return std::filesystem::temp_directory_path() / "Pictures";
}

}  // namespace

std::filesystem::path CaptureFolder(const std::string& program_directory) {
  if (!program_directory.empty() && !IsSystemFolder(program_directory) &&
      CanCreateFilesIn(program_directory))
    return std::filesystem::path(program_directory) / "";
  const std::filesystem::path folder = UserPicturesFolder() / "Lumora2" / "";
  std::error_code ignored;  // a folder that cannot be made fails the save, which reports it
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

ScreenCapture::ScreenCapture(const ServingParts& parts)
    : context_(parts.context),
      status_(parts.ports.status),
      movie_table_(parts),
      camera_table_(parts, nullptr) {}

ScreenCapture::Captured& ScreenCapture::For(SourceKind mode) {
  switch (mode) {
    case SourceKind::kMovie:
      return movie_;
    case SourceKind::kCamera:
      return camera_;
    default:
      return nothing_;
  }
}

bool ScreenCapture::Capture() {
  Captured& captured = For(context_.settings().mode);
  const std::string name = captured.source.CaptureName(captured.count);
  if (name.empty())
    return true;
  ++captured.count;  // also for a capture that fails
  const std::filesystem::path path = CaptureFolder(context_.identity().program_directory) / name;
  const bool had_picture = captured.source.HasPicture();
  const int saved = captured.source.SavePicture(path);
  // The file's name fits the message line; its folder shows when the pointer rests there.
  if (saved == 0 && had_picture)
    status_.SetStatusTextWithTip(status_pane::kMessage, path.filename().string(), path.string());
  return true;
}

}  // namespace lumora
