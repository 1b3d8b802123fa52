#pragma once
// The periodic timer of image list playback. The view's own form runs on the main thread (a
// precise QTimer), so a tick never overlaps a command, the slider or painting, and the list and
// the picture need no lock. Tests drive it by hand.
//
// A tick that comes late (the main thread was busy: a slow decode, a paint, a modal box that
// was not ours) is delivered once; the ticks it missed are dropped, not queued, and the next one
// is due a full period after it. So a slow machine shows the list more slowly, picture after
// picture, and never a burst of pictures to catch up.

#include <chrono>
#include <functional>

namespace lumora {

class ListTimerPort {
 public:
  virtual ~ListTimerPort() = default;
  // Called on the main thread at every tick until Cancel.
  virtual void SetTickHandler(std::function<void()> on_tick) = 0;
  // Starts ticking every `period` (a running timer starts anew).
  virtual void Start(std::chrono::milliseconds period) = 0;
  // No tick comes after this returns; nothing when not running.
  virtual void Cancel() = 0;
};

}  // namespace lumora
