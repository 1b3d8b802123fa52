#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lumora::platform {
namespace {

bool UsableDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

std::optional<std::string> RuntimeDirectory() {
  std::string path;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    path = std::string(xdg);
    while (path.size() > 1 && path.back() == '/')
      path.pop_back();
    path += "/lumora2";
  } else {
    path = "/tmp/lumora2-" + std::to_string(::geteuid());
  }
  if (!UsableDirectory(path))
    return std::nullopt;
  return path;
}

}  // namespace lumora::platform
