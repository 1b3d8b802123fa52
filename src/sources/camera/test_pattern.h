#pragma once
// The virtual cameras' picture: a grey ramp along the top edge, colour bars that move with every
// frame, a block running along the bottom and the frame number in large digits, drawn as 24-bit B,
// G, R pixels with rows top-down and no padding.

#include <cstdint>
#include <span>

namespace lumora {

// Draws frame `frame_number` into `bgr` (width * height * 3 bytes).
void DrawTestPattern(std::int32_t width, std::int32_t height, std::uint64_t frame_number,
                     std::span<std::uint8_t> bgr);

}  // namespace lumora
