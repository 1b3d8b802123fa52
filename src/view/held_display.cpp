#include "view/held_display.h"

#include <algorithm>
#include <cstddef>

namespace lumora {

void HeldStatusPanes::SetStatusText(int pane, const std::string& text) {
  if (pane < 0 || pane >= kPanes) {
    shown_.SetStatusText(pane, text);
    return;
  }
  std::optional<std::string>& held = held_[static_cast<std::size_t>(pane)];
  if (holding_) {
    held = text;
    return;
  }
  held.reset();
  shown_.SetStatusText(pane, text);
}

void HeldStatusPanes::SetStatusTextWithTip(int pane, const std::string& text,
                                           const std::string& tip) {
  if (pane >= 0 && pane < kPanes)
    held_[static_cast<std::size_t>(pane)].reset();
  shown_.SetStatusTextWithTip(pane, text, tip);
}

bool HeldStatusPanes::has_held() const {
  return std::any_of(held_.begin(), held_.end(),
                     [](const std::optional<std::string>& held) { return held.has_value(); });
}

void HeldStatusPanes::Show() {
  for (int pane = 0; pane < kPanes; ++pane) {
    std::optional<std::string>& held = held_[static_cast<std::size_t>(pane)];
    if (held) {
      const std::string text = std::move(*held);
      held.reset();
      shown_.SetStatusText(pane, text);
    }
  }
}

bool HeldSlider::CreateForMovie(const VideoRect& rect, std::int64_t stop_position,
                                std::int32_t frames_per_step) {
  held_position_.reset();  // a new slider starts at its own position
  return shown_.CreateForMovie(rect, stop_position, frames_per_step);
}

bool HeldSlider::CreateForList(const VideoRect& rect, std::int32_t highest_index) {
  held_position_.reset();
  return shown_.CreateForList(rect, highest_index);
}

void HeldSlider::Destroy() {
  held_position_.reset();
  shown_.Destroy();
}

std::int32_t HeldSlider::position() const {
  return held_position_.value_or(shown_.position());
}

void HeldSlider::SetPosition(std::int32_t position) {
  if (holding_ && shown_.exists()) {
    held_position_ = position;
    return;
  }
  held_position_.reset();
  shown_.SetPosition(position);
}

void HeldSlider::Show() {
  if (!held_position_)
    return;
  const std::int32_t position = *held_position_;
  held_position_.reset();
  shown_.SetPosition(position);
}

}  // namespace lumora
