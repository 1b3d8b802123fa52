#include "platform/host_event.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

namespace lumora::platform {
namespace {

// Linux keeps named semaphores as "sem.<name>" files, so the name proper (without its leading
// '/') may be at most NAME_MAX - 4 bytes.
constexpr std::size_t kMaxSemaphoreName = NAME_MAX - 4;

bool AppendUtf8(std::u16string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x20 || c == 0x7F || c == u'/')
      return false;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> SemaphoreNameForEvent(std::u16string_view event_name) {
  if (event_name.empty())
    return std::nullopt;
  std::string name = "/lumora2-event-" + std::to_string(::geteuid()) + "-";
  if (!AppendUtf8(event_name, name))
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
  out.Close();
  out.sem_ = sem;
  return true;
}

bool HostEvent::Create(std::u16string_view event_name, HostEvent& out) {
  std::optional<std::string> name = SemaphoreNameForEvent(event_name);
  if (!name)
    return false;
  sem_t* sem = ::sem_open(name->c_str(), O_CREAT, 0600, 0u);
  if (sem == SEM_FAILED)
    return false;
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
