#pragma once
// The per-user directory that holds the instance locks and the control sockets:
// $XDG_RUNTIME_DIR/lumora2, or /tmp/lumora2-<uid> when no runtime directory is set.
// It is created with mode 0700 and refused when it is not a real directory of ours
// reachable only by us (a shared /tmp must not let another user plant it).

#include <optional>
#include <string>

namespace lumora::platform {

struct RuntimeDirectoryStatus {
  std::string path;     // the directory, without a trailing separator
  std::string problem;  // what is wrong with it, in words; empty when it is usable
  bool usable() const { return problem.empty(); }
};

// Creates the directory when missing and says whether it is safe to use, and if not, why.
RuntimeDirectoryStatus CheckRuntimeDirectory();

// The directory without a trailing separator, created when missing; nullopt when it cannot be
// created or is not safe to use (CheckRuntimeDirectory says why).
std::optional<std::string> RuntimeDirectory();

}  // namespace lumora::platform
