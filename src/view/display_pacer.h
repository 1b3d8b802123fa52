#pragma once
// When the view may stretch a new picture to the window. A served picture is stretched beside
// the main thread, but on the same few cores that answer the board, and at full size a stretch
// costs more than serving a signal: while signals come faster than the stretch, the display
// falls back to a small share of the time and catches up as soon as they pause. Between slow
// signals every picture is shown, at most once a frame of the screen. What served signals
// changed (the panes, the thumb, the picture) is shown at the same pace, so that a fast board
// costs the window's thread one show a frame, not one a signal.
//
// Threads: one caller at a time (the view locks it: the serving core reports serves, the window
// asks). Plain logic: the caller gives the times.

#include <chrono>
#include <optional>

namespace lumora {

class DisplayPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // While signals come faster than this many stretches apart, the stretch is busy-paced.
  static constexpr int kBusyGapInStretches = 3;
  // Busy-paced, a stretch takes at most one part in this many of the thread's time.
  static constexpr int kBusyShareInverse = 20;

  explicit DisplayPacer(Clock::duration frame_interval) : frame_interval_(frame_interval) {}

  void SetFrameInterval(Clock::duration frame_interval) { frame_interval_ = frame_interval; }
  // A task signal was served at `now`.
  void SignalServed(Clock::time_point now);
  // A stretch started at `start` and took `cost`.
  void Stretched(Clock::time_point start, Clock::duration cost);
  // Zero: stretch now. Otherwise ask again after this long (the picture before stays).
  Clock::duration WaitBeforeStretch(Clock::time_point now) const;
  // What served signals changed (the panes, the thumb, the picture) was shown at `now`.
  void Shown(Clock::time_point now) { last_show_ = now; }
  // Zero: show what served signals changed now. It is shown at most once a frame, and when a
  // stretch of its picture is due; otherwise ask again after this long.
  Clock::duration WaitBeforeShow(Clock::time_point now) const;

 private:
  bool Busy(Clock::time_point now) const;

  Clock::duration frame_interval_;
  std::optional<Clock::time_point> last_signal_;
  std::optional<Clock::duration> signal_gap_;  // smoothed gap between signals
  std::optional<Clock::time_point> last_stretch_;
  std::optional<Clock::time_point> last_show_;
  Clock::duration stretch_cost_{};
};

}  // namespace lumora
