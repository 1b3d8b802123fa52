/*
 * Turns a name into a lock file and takes an exclusive flock on it without waiting; the open
 * descriptor kept in the InstanceLock is the lock itself.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/runtime_dir.h"

namespace lumora::platform {

LockResult InstanceLock::Acquire(std::string_view name, InstanceLock& out) {
  std::optional<std::string> dir = RuntimeDirectory();
  if (!dir)
    return LockResult::kFailed;
  return AcquireIn(*dir, name, out);
}

LockResult InstanceLock::AcquireIn(const std::string& directory, std::string_view name,
                                   InstanceLock& out) {
  if (name.empty() || name.find('/') != std::string_view::npos)
    return LockResult::kFailed;
  const std::string path = directory + "/" + std::string(name) + ".lock";
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid())
    return LockResult::kFailed;
  int rc;
  do {
    rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  // flock belongs to the open file, not to the process, so a second try from this same process
  // also ends in kHeldElsewhere. `out` changes only on success, so a failed try leaves a lock it
  // holds.
  if (rc != 0)
    return errno == EWOULDBLOCK ? LockResult::kHeldElsewhere : LockResult::kFailed;
  out.fd_ = std::move(fd);
  return LockResult::kAcquired;
}

}  // namespace lumora::platform
