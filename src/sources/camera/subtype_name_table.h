#pragma once
// Names of camera format codes as the stand-by settings dialog shows them. A code is the first 32
// bits of the platform's media subtype identifier; for most formats it is the four-character code
// (first character in the lowest byte).

#include <array>
#include <cstdint>
#include <string_view>

namespace lumora {

// Codes the camera source itself produces or asks for.
namespace camera_subtype {
inline constexpr std::uint32_t kYuy2 = 0x32595559;
inline constexpr std::uint32_t kUyvy = 0x59565955;
inline constexpr std::uint32_t kYvyu = 0x55595659;
inline constexpr std::uint32_t kRgb555 = 0xE436EB7C;
inline constexpr std::uint32_t kRgb565 = 0xE436EB7B;
inline constexpr std::uint32_t kRgb24 = 0xE436EB7D;
inline constexpr std::uint32_t kRgb32 = 0xE436EB7E;
inline constexpr std::uint32_t kArgb32 = 0x773C9AC0;
inline constexpr std::uint32_t kMjpg = 0x47504A4D;
}  // namespace camera_subtype

struct SubtypeName {
  std::string_view name;
  std::uint32_t code;
};

// Searched from the first row; the first match wins.
extern const std::array<SubtypeName, 36> SubtypeNameTable;

// The row's name for `code`, or "unknown".
std::string_view FindSubtypeName(std::uint32_t code);

}  // namespace lumora
