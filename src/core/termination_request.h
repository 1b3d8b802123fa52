#pragma once
// Whether the tool was asked to end (SIGTERM, SIGINT, SIGHUP). Set by the shell's termination
// handling on the main thread; every dialog's exec path reads it, so that a modal dialog open
// when the request comes is closed (as cancelled) and no further dialog opens: the tool then
// ends in order whatever dialog was open, as it does from the main window.

#include <atomic>

namespace lumora {

inline std::atomic<bool>& TerminationFlag() {
  static std::atomic<bool> requested{false};
  return requested;
}
inline bool TerminationRequested() {
  return TerminationFlag().load();
}
inline void RequestTermination() {
  TerminationFlag().store(true);
}

}  // namespace lumora
