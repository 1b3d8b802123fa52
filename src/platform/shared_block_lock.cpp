/*
 * Makes the non-blocking instance lock wait until a deadline by polling it with short sleeps. The
 * folder is settled once before the loop, and only a lock held elsewhere leads to another try.
 */
#include "platform/shared_block_lock.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "platform/runtime_dir.h"

namespace lumora::platform {
namespace {

// How often a waiting host tries again; hosts hold the lock for one hand-over only.
constexpr auto kRetry = std::chrono::milliseconds(2);

}  // namespace

BlockLockResult AcquireSharedBlockLock(std::chrono::steady_clock::time_point deadline,
                                       InstanceLock& out, const std::string& directory) {
  std::string folder = directory;
  if (folder.empty()) {
    std::optional<std::string> runtime = RuntimeDirectory();
    if (!runtime)
      return BlockLockResult::kFailed;
    folder = *runtime;
  }
  while (true) {
    switch (InstanceLock::AcquireIn(folder, kSharedBlockLockName, out)) {
      case LockResult::kAcquired:
        return BlockLockResult::kAcquired;
      case LockResult::kFailed:
        return BlockLockResult::kFailed;
      case LockResult::kHeldElsewhere:
        break;
    }
    const auto now = std::chrono::steady_clock::now();
    // Checked after the try, so even a deadline already past gets one attempt.
    if (now >= deadline)
      return BlockLockResult::kTimedOut;
    // The last sleep is cut to the time left: with 0.5 ms to go it sleeps for that, not 2 ms,
    // before trying again.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kRetry, deadline - now));
  }
}

}  // namespace lumora::platform
