#pragma once
// The 40-byte device-independent bitmap information header, as it travels to the board and into
// BMP files: little-endian, serialised field by field (never by copying a struct).

#include <array>
#include <cstdint>
#include <span>

namespace lumora {

inline constexpr std::uint32_t kCompressionRgb = 0;
inline constexpr std::uint32_t kCompressionBitFields = 3;
// 'YUY2' as a four-character code: first character in the lowest byte.
inline constexpr std::uint32_t kFourCcYuy2 = 0x32595559;

struct BitmapInfoHeader {
  static constexpr std::size_t kSize = 40;
  using Bytes = std::array<std::uint8_t, kSize>;

  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows bottom-up
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = kCompressionRgb;
  std::uint32_t size_image = 0;
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colors_used = 0;
  std::uint32_t colors_important = 0;

  Bytes ToBytes() const;
  static BitmapInfoHeader FromBytes(std::span<const std::uint8_t, kSize> bytes);

  // Bytes per row, padded to a multiple of 4.
  static std::int64_t Stride(std::int64_t width, int bits_per_pixel) {
    return ((width * bits_per_pixel + 31) / 32) * 4;
  }

  bool operator==(const BitmapInfoHeader&) const = default;
};

}  // namespace lumora
