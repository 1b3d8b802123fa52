#pragma once
// Hosts take turns with the one machine-wide shared block: a host holds this lock from writing
// its record until the tool has taken it (or the host gave up), so no host rewrites a record
// another host is still waiting on, nor unlinks a block that holds another host's record. It is
// an flock on "Lumora Object.lock" in the user's runtime directory; the kernel drops it when
// its holder dies.

#include <chrono>
#include <string>

#include "platform/instance_lock.h"

namespace lumora::platform {

inline constexpr std::string_view kSharedBlockLockName = "Lumora Object";

enum class BlockLockResult {
  kAcquired,
  kTimedOut,  // another host held it until the deadline
  kFailed,    // no usable runtime directory, or the lock file could not be made
};

// Waits until `deadline` for the lock (in the runtime directory unless `directory` is given);
// `out` holds it on kAcquired.
BlockLockResult AcquireSharedBlockLock(std::chrono::steady_clock::time_point deadline,
                                       InstanceLock& out, const std::string& directory = {});

}  // namespace lumora::platform
