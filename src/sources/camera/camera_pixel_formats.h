#pragma once
// How a device's own pixel formats (V4L2 four-character codes) appear to the rest of the tool.

#include <cstdint>

namespace lumora {

// A V4L2 code from its four characters (first character in the lowest byte).
constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// The format code (SubtypeNameTable) shown and stored for a V4L2 pixel format:
//   YUYV -> YUY2 (0x32595559)   the same packed 4:2:2 layout under the name cameras use elsewhere
//   UYVY -> UYVY, YVYU -> YVYU
//   MJPG and JPEG -> MJPG (0x47504A4D)
//   BGR3 (bytes B, G, R) and RGB3 (bytes R, G, B) -> RGB24 (0xE436EB7D)
//   XR24 / BGR4 (B, G, R, unused) -> RGB32 (0xE436EB7E); AR24 (B, G, R, A) -> ARGB32 (0x773C9AC0)
//   RGBP (5-6-5) -> RGB565 (0xE436EB7B); RGBO (5-5-5) -> RGB555 (0xE436EB7C)
//   anything else keeps its own four-character code (shown as "unknown" unless it is a row of the
//   name table, e.g. Y41P)
std::uint32_t SubtypeFromPixelFormat(std::uint32_t v4l2_fourcc);

}  // namespace lumora
