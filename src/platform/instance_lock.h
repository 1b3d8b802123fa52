#pragma once
// The per-board instance lock: a lock file in the runtime directory held with flock. The kernel
// drops the lock when the holder dies, so a crashed instance never blocks the next one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace lumora::platform {

enum class LockResult {
  kAcquired,       // this process now holds the lock
  kHeldElsewhere,  // another instance holds it
  kFailed,         // the lock file could not be created or locked
};

class InstanceLock {
 public:
  InstanceLock() = default;

  // Takes the lock named `name` ("LumoraMutex3") in the runtime directory.
  static LockResult Acquire(std::string_view name, InstanceLock& out);
  // Same, in a given directory.
  static LockResult AcquireIn(const std::string& directory, std::string_view name,
                              InstanceLock& out);

  bool held() const { return fd_.valid(); }
  // Gives the lock up; the lock file stays (removing it would race with the next taker).
  void Release() { fd_.Reset(); }

 private:
  UniqueFd fd_;
};

}  // namespace lumora::platform
