#pragma once
// The host's event as the tool keeps it: at most one is held at a time. It is signalled when
// the tool is ready for the host (after start-up, after a restart of stand-by by the host) and
// when opening the board fails, so a waiting host never waits in vain.

#include <string_view>

namespace lumora {

// The named event itself, on the platform's named objects.
class HostEventPort {
 public:
  virtual ~HostEventPort() = default;
  // Opens the host's existing event; false when it cannot be opened.
  virtual bool OpenHostEvent(std::u16string_view event_name) = 0;
  virtual void ResetHostEvent() = 0;
  virtual void SignalHostEvent() = 0;
  virtual void CloseHostEvent() = 0;
};

// Main thread only.
class HostEvent {
 public:
  explicit HostEvent(HostEventPort& port) : port_(port) {}
  HostEvent(const HostEvent&) = delete;
  HostEvent& operator=(const HostEvent&) = delete;

  // Opens `event_name` and holds it; false (nothing held) when it cannot be opened.
  bool Open(std::u16string_view event_name);
  // Drains the held event, so that only a later signal counts.
  void Reset();
  // Signals the held event; nothing when none is held.
  void Signal();
  // Signals the held event and lets it go: the host has its answer.
  void SignalAndClose();
  // Lets the held event go without signalling it.
  void Close();
  // Opens `event_name`, signals it and holds it instead of the one held before; an empty or
  // unknown name leaves no event held and signals nothing.
  void Replace(std::u16string_view event_name);

  bool held() const { return held_; }

 private:
  HostEventPort& port_;
  bool held_ = false;
};

}  // namespace lumora
