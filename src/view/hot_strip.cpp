#include "view/hot_strip.h"

#include "view/display_layout.h"

namespace lumora {

void HotStrip::OnMouseMove(std::int32_t y) {
  const SourceKind mode = context_.settings().mode;
  if (mode != SourceKind::kMovie && mode != SourceKind::kImageListOrFolder)
    return;  // camera mode leaves it as it is
  const std::int32_t strip_top = surface_.client_area().height - layout::kTextStripHeight;
  state_.strip_hot = !state_.movie_open && !state_.list_shown && y > strip_top;
}

void HotStrip::OnLeftButtonDown() {
  state_.strip_pressed = state_.strip_hot;
}

bool HotStrip::OnLeftButtonUp() const {
  return state_.strip_hot && state_.strip_pressed;
}

}  // namespace lumora
