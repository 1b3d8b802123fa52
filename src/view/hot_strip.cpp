#include "view/hot_strip.h"

#include "view/display_layout.h"

namespace lumora {

void HotStrip::OnMouseMove(std::int32_t y) {
  // In stand-by the strip names the served source (or nothing after a failed start); a click
  // there must not open a movie that the next task signal would then serve.
  if (!InDataPlay()) {
    state_.strip_hot = false;
    return;
  }
  const SourceKind mode = context_.settings().mode;
  if (mode != SourceKind::kMovie && mode != SourceKind::kImageListOrFolder)
    return;  // camera mode leaves it as it is
  const std::int32_t strip_top = surface_.client_area().height - layout::kTextStripHeight;
  state_.strip_hot = !state_.movie_open && !state_.list_shown && y > strip_top;
}

bool HotStrip::InDataPlay() const {
  return context_.settings().wakeup_mode == WakeupMode::kNone;
}

bool HotStrip::WantsHandCursor() const {
  return InDataPlay() && state_.strip_hot;
}

void HotStrip::OnLeftButtonDown() {
  state_.strip_pressed = InDataPlay() && state_.strip_hot;
}

bool HotStrip::OnLeftButtonUp() const {
  return InDataPlay() && state_.strip_hot && state_.strip_pressed;
}

}  // namespace lumora
