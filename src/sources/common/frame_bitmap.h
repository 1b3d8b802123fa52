#pragma once
// One decoded picture as a device-independent bitmap in memory: rows bottom-up, each padded to a
// multiple of 4 bytes, pixel values laid out as in a Windows bitmap file.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumora {

struct RgbQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  bool operator==(const RgbQuad&) const = default;
};

// Frames above this many pixel bytes are refused rather than allocated. Fuzzing builds use a
// smaller bound so that the fuzzer spends its time on parsing, not on zeroing memory.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::int64_t kMaxFramePixelBytes = std::int64_t{16} << 20;
#else
inline constexpr std::int64_t kMaxFramePixelBytes = std::int64_t{512} << 20;
#endif

struct FrameBitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits_per_pixel = 0;
  std::int32_t stride = 0;
  std::vector<RgbQuad> palette;      // up to 256 entries, for 8 bits per pixel or fewer
  bool has_alpha = false;            // 32 bits: the fourth byte is straight alpha
  std::vector<std::uint8_t> pixels;  // height rows of stride bytes, bottom row first

  // A frame with every pixel zero and no palette; empty when the size is not positive, the
  // depth is not one of 1, 4, 8, 16, 24, 32, or the pixels would exceed kMaxFramePixelBytes.
  static std::optional<FrameBitmap> Create(std::int64_t width, std::int64_t height,
                                           int bits_per_pixel);

  // Row `y` counted from the bottom (as stored) or from the top (as consumers address it).
  std::span<std::uint8_t> Row(std::int32_t y);
  std::span<const std::uint8_t> Row(std::int32_t y) const;
  std::span<std::uint8_t> RowFromTop(std::int32_t y) { return Row(height - 1 - y); }
  std::span<const std::uint8_t> RowFromTop(std::int32_t y) const { return Row(height - 1 - y); }
};

}  // namespace lumora
