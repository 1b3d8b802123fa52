/*
 * Stands between the code that sets panes and thumb and the ports that show them. While holding, a
 * new value replaces the one kept under the mutex; Show later takes what is kept and passes it on
 * after releasing the lock. Turning holding off does not show anything by itself: kept values wait
 * for Show, or are dropped by a newer direct change.
 */
#include "view/held_display.h"

#include <algorithm>
#include <cstddef>

namespace lumora {

void HeldStatusPanes::SetStatusText(int pane, const std::string& text) {
  // A pane outside 0..3 has no slot to be kept in, so its text goes straight to the port.
  if (pane >= 0 && pane < kPanes) {
    const std::lock_guard lock(mutex_);
    std::optional<std::string>& held = held_[static_cast<std::size_t>(pane)];
    if (holding_) {
      held = text;
      return;
    }
    // Without this, the next Show would put an older kept text over the newer one set below.
    held.reset();
  }
  shown_.SetStatusText(pane, text);
}

void HeldStatusPanes::SetStatusTextWithTip(int pane, const std::string& text,
                                           const std::string& tip) {
  if (pane >= 0 && pane < kPanes) {
    const std::lock_guard lock(mutex_);
    // Dropped even while holding, since this text is shown at once and is the newer one.
    held_[static_cast<std::size_t>(pane)].reset();
  }
  shown_.SetStatusTextWithTip(pane, text, tip);
}

void HeldStatusPanes::set_holding(bool holding) {
  const std::lock_guard lock(mutex_);
  holding_ = holding;
}

bool HeldStatusPanes::has_held() const {
  const std::lock_guard lock(mutex_);
  return std::any_of(held_.begin(), held_.end(),
                     [](const std::optional<std::string>& held) { return held.has_value(); });
}

void HeldStatusPanes::Show() {
  std::array<std::optional<std::string>, kPanes> kept;
  {
    const std::lock_guard lock(mutex_);
    // Swapping with an empty array takes and clears the texts in one step, so one kept after this
    // point waits for the next Show instead of being lost.
    kept.swap(held_);
  }
  // Outside the lock: setting a pane lays it out, and the core may keep the next texts meanwhile.
  for (int pane = 0; pane < kPanes; ++pane) {
    if (const std::optional<std::string>& text = kept[static_cast<std::size_t>(pane)])
      shown_.SetStatusText(pane, *text);
  }
}

bool HeldSlider::CreateForMovie(const VideoRect& rect, std::int64_t stop_position,
                                std::int32_t frames_per_step) {
  DropKept();  // a new slider starts at its own position
  return shown_.CreateForMovie(rect, stop_position, frames_per_step);
}

bool HeldSlider::CreateForList(const VideoRect& rect, std::int32_t highest_index) {
  DropKept();
  return shown_.CreateForList(rect, highest_index);
}

void HeldSlider::Destroy() {
  DropKept();
  shown_.Destroy();
}

std::int32_t HeldSlider::position() const {
  {
    const std::lock_guard lock(mutex_);
    // With 12 kept and the thumb still at 9 this answers 12, so a caller that steps from the
    // position does not count from a stale one.
    if (held_position_)
      return *held_position_;
  }
  return shown_.position();
}

void HeldSlider::SetPosition(std::int32_t position) {
  {
    const std::lock_guard lock(mutex_);
    // Only an existing slider has its position kept. The port is asked under the lock, so its
    // exists() must not call back into this object: the mutex is not recursive.
    if (holding_ && shown_.exists()) {
      held_position_ = position;
      return;
    }
    held_position_.reset();
  }
  shown_.SetPosition(position);
}

void HeldSlider::set_holding(bool holding) {
  const std::lock_guard lock(mutex_);
  holding_ = holding;
}

bool HeldSlider::has_held() const {
  const std::lock_guard lock(mutex_);
  return held_position_.has_value();
}

void HeldSlider::Show() {
  std::optional<std::int32_t> kept;
  {
    const std::lock_guard lock(mutex_);
    // Emptied before the thumb moves, so position() asks the port again from here on.
    kept.swap(held_position_);
  }
  if (kept)
    shown_.SetPosition(*kept);
}

void HeldSlider::DropKept() {
  const std::lock_guard lock(mutex_);
  held_position_.reset();
}

}  // namespace lumora
