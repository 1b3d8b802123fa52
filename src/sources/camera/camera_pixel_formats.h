#pragma once
// How a device's own pixel formats (V4L2 four-character codes, GenICam pixel format codes)
// appear to the rest of the tool.

#include <cstdint>
#include <string>
#include <string_view>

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

namespace lumora {

// GenICam pixel format codes (the standard's numbers, as GenICam cameras report them). A
// GenICam camera's format is stored and shown under this code; its frames are converted as the
// V4L2 format of the same layout.
namespace genicam_format {
inline constexpr std::uint32_t kMono8 = 0x01080001;
inline constexpr std::uint32_t kMono10 = 0x01100003;
inline constexpr std::uint32_t kMono12 = 0x01100005;
inline constexpr std::uint32_t kMono16 = 0x01100007;
inline constexpr std::uint32_t kBayerGR8 = 0x01080008;
inline constexpr std::uint32_t kBayerRG8 = 0x01080009;
inline constexpr std::uint32_t kBayerGB8 = 0x0108000A;
inline constexpr std::uint32_t kBayerBG8 = 0x0108000B;
inline constexpr std::uint32_t kRgb8 = 0x02180014;
inline constexpr std::uint32_t kBgr8 = 0x02180015;
inline constexpr std::uint32_t kYuv422Packed = 0x0210001F;      // U, Y, V, Y ("YUV422_8_UYVY")
inline constexpr std::uint32_t kYuv422YuyvPacked = 0x02100032;  // Y, U, Y, V ("YUV422_8")
}  // namespace genicam_format

// The V4L2 code of the same memory layout as a GenICam format, or 0 when the tool cannot take
// the format:
//   Mono8 -> GREY; Mono10, Mono12, Mono16 (16-bit little-endian words) -> Y10, Y12, Y16
//   BayerGR8, BayerRG8, BayerGB8, BayerBG8 -> GRBG, RGGB, GBRG, BA81
//   RGB8 -> RGB3; BGR8 -> BGR3; YUV422Packed -> UYVY; YUV422_8 -> YUYV
std::uint32_t PixelFormatFromGenicam(std::uint32_t genicam_code);

// The GenICam name of a code ("Mono8", "BayerRG8", "Mono12Packed"), or an empty view when the
// code is not a GenICam format this tool knows by name.
std::string_view GenicamFormatName(std::uint32_t genicam_code);

// What the dialog and the tools show for a format code: its row of SubtypeNameTable, else its
// GenICam name, else "unknown".
std::string_view CameraFormatName(std::uint32_t code);

// A format code for messages: its name, or "0x%08X" when it has none.
std::string CameraFormatLabel(std::uint32_t code);

// The code of a format name (a row of SubtypeNameTable, or a GenICam name); false when unknown.
bool CameraFormatFromName(std::string_view name, std::uint32_t& code);

}  // namespace lumora
