/*
 * Resets, signals and closes reach the port only while an event is held, so early or repeated
 * calls do nothing.
 */
#include "core/host_event.h"

namespace lumora {

bool HostEvent::Open(std::u16string_view event_name) {
  // Dropped first: a failed open must not leave the former event held.
  Close();
  held_ = port_.OpenHostEvent(event_name);
  return held_;
}

void HostEvent::Reset() {
  if (held_)
    port_.ResetHostEvent();
}

void HostEvent::Signal() {
  if (held_)
    port_.SignalHostEvent();
}

void HostEvent::SignalAndClose() {
  Signal();
  Close();
}

void HostEvent::Close() {
  if (held_)
    port_.CloseHostEvent();
  held_ = false;
}

void HostEvent::Replace(std::u16string_view event_name) {
  if (Open(event_name))
    port_.SignalHostEvent();
}

}  // namespace lumora
