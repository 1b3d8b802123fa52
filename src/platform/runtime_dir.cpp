/*
 * Works out a per-user directory path, creates the directory if needed and vets what is found
 * there before the path is handed out. CheckRuntimeDirectory stops at the first problem and words
 * it; RuntimeDirectory reduces that report to a path or nothing.
 */
#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumora::platform {
namespace {

std::string RuntimeDirectoryPath() {
  std::string path;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    path = std::string(xdg);
    // Keeps separators single: "/run/user/1000/" gives "/run/user/1000/lumora2".
    while (path.size() > 1 && path.back() == '/')
      path.pop_back();
    path += "/lumora2";
  } else {
    path = "/tmp/lumora2-" + std::to_string(::geteuid());
  }
  return path;
}

}  // namespace

RuntimeDirectoryStatus CheckRuntimeDirectory() {
  RuntimeDirectoryStatus status;
  status.path = RuntimeDirectoryPath();
  // EEXIST is let through because the directory may remain from an earlier call; the checks below
  // judge it either way.
  if (::mkdir(status.path.c_str(), 0700) != 0 && errno != EEXIST) {
    status.problem = std::strerror(errno);
    return status;
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so the link itself is seen and refused.
  if (::lstat(status.path.c_str(), &st) != 0) {
    status.problem = std::strerror(errno);
    return status;
  }
  if (!S_ISDIR(st.st_mode)) {
    status.problem =
        S_ISLNK(st.st_mode) ? "it is a symbolic link, not a folder" : "it is not a folder";
    return status;
  }
  if (st.st_uid != ::geteuid()) {
    status.problem = "it belongs to user " + std::to_string(st.st_uid) + ", not to user " +
                     std::to_string(::geteuid());
    return status;
  }
  // Mode 0750 leaves 0050 under this mask and is refused.
  if ((st.st_mode & 0077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    status.problem = std::string("its mode ") + mode + " lets other users in (0700 is needed)";
    return status;
  }
  return status;
}

std::optional<std::string> RuntimeDirectory() {
  RuntimeDirectoryStatus status = CheckRuntimeDirectory();
  if (!status.usable())
    return std::nullopt;
  return std::move(status.path);
}

}  // namespace lumora::platform
