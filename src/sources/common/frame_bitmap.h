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

// The one frame-size limit of every source (pictures, movie frames, camera frames): at most
// kMaxFramePixels pixels (64 Mi: 8192 x 8192, a 4:3 picture of 9459 x 7094) and at most
// kMaxFrameSide a side. A larger picture fails as an undecodable one, a movie with larger
// frames as an unplayable one, a camera size above it is not offered; the check comes before
// any large allocation. At 32 bits such a frame is 256 MiB, its saved copy as much again.
inline constexpr std::int64_t kMaxFramePixels = std::int64_t{1} << 26;
inline constexpr std::int64_t kMaxFrameSide = 65535;
bool FrameSizeAllowed(std::int64_t width, std::int64_t height);

// Frames above this many pixel bytes are refused rather than allocated. Fuzzing builds use a
// smaller bound so that the fuzzer spends its time on parsing, not on zeroing memory.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::int64_t kMaxFramePixelBytes = std::int64_t{16} << 20;
#else
inline constexpr std::int64_t kMaxFramePixelBytes = kMaxFramePixels * 4;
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
  // depth is not one of 1, 4, 8, 16, 24, 32, or the size is beyond the limit
  // (FrameSizeAllowed, kMaxFramePixelBytes).
  static std::optional<FrameBitmap> Create(std::int64_t width, std::int64_t height,
                                           int bits_per_pixel);

  // This frame made `new_width` x `new_height` at `new_bits` per pixel in place, keeping the memory
  // of its pixels when it is large enough (a decoder that keeps one frame across pictures of the
  // same or a smaller size allocates and first-touches its pages once). The pixels are zero when
  // `zero` is set, else left as they were (the caller overwrites every byte); the palette and
  // has_alpha are kept. False, with the frame unchanged, on the refusals of Create.
  bool Reshape(std::int64_t new_width, std::int64_t new_height, int new_bits, bool zero = true);

  // Row `y` counted from the bottom (as stored) or from the top (as consumers address it).
  std::span<std::uint8_t> Row(std::int32_t y);
  std::span<const std::uint8_t> Row(std::int32_t y) const;
  std::span<std::uint8_t> RowFromTop(std::int32_t y) { return Row(height - 1 - y); }
  std::span<const std::uint8_t> RowFromTop(std::int32_t y) const { return Row(height - 1 - y); }
};

}  // namespace lumora
