#include "view/display_pacer.h"

#include <algorithm>

namespace lumora {

void DisplayPacer::SignalServed(Clock::time_point now) {
  if (last_signal_) {
    const Clock::duration gap = now - *last_signal_;
    // A quarter of each new gap: a lone late signal does not end a burst.
    signal_gap_ = signal_gap_ ? *signal_gap_ + (gap - *signal_gap_) / 4 : gap;
  }
  last_signal_ = now;
}

void DisplayPacer::Stretched(Clock::time_point start, Clock::duration cost) {
  last_stretch_ = start;
  stretch_cost_ = cost;
}

bool DisplayPacer::Busy(Clock::time_point now) const {
  if (!signal_gap_ || !last_signal_)
    return false;
  const Clock::duration busy_gap = kBusyGapInStretches * stretch_cost_;
  // Signals that stopped coming end the burst at once, whatever the smoothed gap says.
  const bool quiet = now - *last_signal_ >= std::max(frame_interval_, busy_gap);
  return !quiet && *signal_gap_ < busy_gap;
}

DisplayPacer::Clock::duration DisplayPacer::WaitBeforeStretch(Clock::time_point now) const {
  if (!last_stretch_)
    return Clock::duration::zero();
  Clock::duration interval = frame_interval_;
  if (Busy(now))
    interval = std::max(interval, kBusyShareInverse * stretch_cost_);
  const Clock::duration wait = *last_stretch_ + interval - now;
  if (wait <= Clock::duration::zero())
    return Clock::duration::zero();
  // Asked again within a frame while busy, so that the end of a burst is seen promptly.
  return Busy(now) ? std::min(wait, std::max(frame_interval_, kBusyGapInStretches * stretch_cost_))
                   : wait;
}

DisplayPacer::Clock::duration DisplayPacer::WaitBeforeShow(Clock::time_point now) const {
  const Clock::duration frame_wait =
      last_show_ ? *last_show_ + frame_interval_ - now : Clock::duration::zero();
  return std::max({frame_wait, WaitBeforeStretch(now), Clock::duration::zero()});
}

}  // namespace lumora
