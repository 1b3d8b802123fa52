#include "platform/host_event.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "platform/utf8_text.h"

namespace lumora::platform {
namespace {

// Linux keeps named semaphores as "sem.<name>" files, so the name proper (without its leading
// '/') may be at most NAME_MAX - 4 bytes.
constexpr std::size_t kMaxSemaphoreName = NAME_MAX - 4;

// Control characters and '/' have no place in a semaphore name; all of them are single units.
bool IsPlainName(std::u16string_view text) {
  for (const char16_t c : text)
    if (c < 0x20 || c == 0x7F || c == u'/')
      return false;
  return true;
}

// Where the system keeps the named semaphore `name` ("/x" is the file /dev/shm/sem.x).
std::string SemaphoreFile(const std::string& name) {
  return "/dev/shm/sem." + name.substr(1);
}

// True when the semaphore's file belongs to this user and no one else may open it for writing.
bool OwnedByUs(const std::string& name) {
  struct stat info {};
  return ::lstat(SemaphoreFile(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 0022) == 0;
}

}  // namespace

std::optional<std::string> SemaphoreNameForEvent(std::u16string_view event_name) {
  if (event_name.empty())
    return std::nullopt;
  std::string name = "/lumora2-event-" + std::to_string(::geteuid()) + "-";
  if (!IsPlainName(event_name) || !AppendUtf8(event_name, name))
    return std::nullopt;
  if (name.size() - 1 > kMaxSemaphoreName)
    return std::nullopt;
  return name;
}

HostEvent::HostEvent(HostEvent&& other) noexcept : sem_(std::exchange(other.sem_, nullptr)) {}

HostEvent& HostEvent::operator=(HostEvent&& other) noexcept {
  if (this != &other) {
    Close();
    sem_ = std::exchange(other.sem_, nullptr);
  }
  return *this;
}

bool HostEvent::Open(std::u16string_view event_name, HostEvent& out) {
  std::optional<std::string> name = SemaphoreNameForEvent(event_name);
  if (!name)
    return false;
  sem_t* sem = ::sem_open(name->c_str(), 0);
  if (sem == SEM_FAILED)
    return false;
  // An event made by another user (who could post it at will) counts as no such event.
  if (!OwnedByUs(*name)) {
    ::sem_close(sem);
    errno = ENOENT;
    return false;
  }
  out.Close();
  out.sem_ = sem;
  return true;
}

bool HostEvent::Create(std::u16string_view event_name, HostEvent& out) {
  std::optional<std::string> name = SemaphoreNameForEvent(event_name);
  if (!name)
    return false;
  // Made exclusively: an event of that name that exists already is taken over only when it is
  // ours (left by an earlier host); one of another user is refused.
  sem_t* sem = ::sem_open(name->c_str(), O_CREAT | O_EXCL, 0600, 0u);
  if (sem == SEM_FAILED) {
    if (errno != EEXIST)
      return false;
    sem = ::sem_open(name->c_str(), 0);
    if (sem == SEM_FAILED)
      return false;
    if (!OwnedByUs(*name)) {
      ::sem_close(sem);
      errno = EEXIST;
      return false;
    }
  }
  out.Close();
  out.sem_ = sem;
  return out.Reset();
}

bool HostEvent::Unlink(std::u16string_view event_name) {
  std::optional<std::string> name = SemaphoreNameForEvent(event_name);
  return name && ::sem_unlink(name->c_str()) == 0;
}

bool HostEvent::Reset() {
  if (sem_ == nullptr)
    return false;
  while (::sem_trywait(sem_) == 0) {
  }
  return errno == EAGAIN;
}

bool HostEvent::Signal() {
  if (sem_ == nullptr)
    return false;
  int value = 0;
  if (::sem_getvalue(sem_, &value) != 0)
    return false;
  if (value > 0)
    return true;
  return ::sem_post(sem_) == 0;
}

bool HostEvent::IsSignalled() const {
  int value = 0;
  return sem_ != nullptr && ::sem_getvalue(sem_, &value) == 0 && value > 0;
}

WaitResult HostEvent::Wait(int timeout_ms) {
  if (sem_ == nullptr)
    return WaitResult::kFailed;
  int rc;
  if (timeout_ms < 0) {
    do {
      rc = ::sem_wait(sem_);
    } while (rc != 0 && errno == EINTR);
  } else {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    do {
      rc = ::sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline);
    } while (rc != 0 && errno == EINTR);
  }
  if (rc == 0)
    return WaitResult::kSignalled;
  return errno == ETIMEDOUT ? WaitResult::kTimedOut : WaitResult::kFailed;
}

void HostEvent::Close() {
  if (sem_ != nullptr)
    ::sem_close(sem_);
  sem_ = nullptr;
}

}  // namespace lumora::platform
