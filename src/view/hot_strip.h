#pragma once
// The bottom strip as a button in data play: the hand cursor over it while nothing is
// shown, and a click there opens a movie file. Never in stand-by, whatever `mode` says.

#include <cstdint>

#include "core/run_context.h"
#include "serving/served_state.h"
#include "view/view_ports.h"

namespace lumora {

class HotStrip {
 public:
  HotStrip(const RunContext& context, ServedState& state, const ViewSurface& surface)
      : context_(context), state_(state), surface_(surface) {}

  // Mouse move with the pointer at `y` (client coordinates).
  void OnMouseMove(std::int32_t y);
  // Set cursor: true shows the hand cursor; false leaves the window's arrow.
  bool WantsHandCursor() const;
  void OnLeftButtonDown();
  // True when the click opens a movie file (command 32784, run directly).
  bool OnLeftButtonUp() const;

 private:
  bool InDataPlay() const;

  const RunContext& context_;
  ServedState& state_;
  const ViewSurface& surface_;
};

}  // namespace lumora
