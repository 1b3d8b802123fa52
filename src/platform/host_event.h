#pragma once
// The host's named event as a POSIX named semaphore.
//
// Mapping from an event name (the record's `event_name`) to the semaphore: the name is taken as
// UTF-8 and prefixed with "/lumora2-event-<uid>-", where <uid> is the decimal user id. So the
// event "HostReady" of user 1000 is the semaphore "/lumora2-event-1000-HostReady" (on Linux the
// file /dev/shm/sem.lumora2-event-1000-HostReady). A name is refused (the event "cannot be
// opened") when it is empty, holds '/', a control character or an unpaired surrogate, or when
// the semaphore name would be longer than the system allows.
//
// Event semantics: reset drains the count to 0; signal posts only while the count is 0, so a
// signalled event stays signalled once however often it is signalled; a wait takes the signal.

#include <semaphore.h>

#include <optional>
#include <string>
#include <string_view>

namespace lumora::platform {

// The semaphore name for `event_name`, or nullopt when the name cannot be mapped.
std::optional<std::string> SemaphoreNameForEvent(std::u16string_view event_name);

enum class WaitResult { kSignalled, kTimedOut, kFailed };

class HostEvent {
 public:
  HostEvent() = default;
  HostEvent(HostEvent&& other) noexcept;
  HostEvent& operator=(HostEvent&& other) noexcept;
  HostEvent(const HostEvent&) = delete;
  HostEvent& operator=(const HostEvent&) = delete;
  ~HostEvent() { Close(); }

  // The tool's side: opens an existing event of this user. False (nothing held) when the name
  // cannot be mapped or no such event exists; an event owned by another user, or one that
  // others may write, counts as no such event.
  static bool Open(std::u16string_view event_name, HostEvent& out);
  // The host's side: creates the event exclusively (mode 0600) and resets it. An event of that
  // name that exists already is reused only when it is this user's own (left by an earlier
  // host); one of another user (who could post it) is refused: false, errno EEXIST.
  static bool Create(std::u16string_view event_name, HostEvent& out);
  // Removes the name (handles already open stay usable).
  static bool Unlink(std::u16string_view event_name);

  bool is_open() const { return sem_ != nullptr; }
  bool Reset();
  bool Signal();
  bool IsSignalled() const;
  // Waits up to `timeout_ms` (negative: without limit) and takes the signal.
  WaitResult Wait(int timeout_ms);
  void Close();

 private:
  sem_t* sem_ = nullptr;
};

}  // namespace lumora::platform
