#include "sources/common/frame_bitmap.h"

#include "sources/common/bitmap_info_header.h"

namespace lumora {

std::optional<FrameBitmap> FrameBitmap::Create(std::int64_t width, std::int64_t height,
                                               int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return std::nullopt;
  }
  constexpr std::int64_t kMaxSide = 0x7FFFFFFF;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return std::nullopt;
  const std::int64_t stride = BitmapInfoHeader::Stride(width, bits_per_pixel);
  if (stride > kMaxFramePixelBytes || stride * height > kMaxFramePixelBytes)
    return std::nullopt;
  FrameBitmap frame;
  frame.width = static_cast<std::int32_t>(width);
  frame.height = static_cast<std::int32_t>(height);
  frame.bits_per_pixel = static_cast<std::uint16_t>(bits_per_pixel);
  frame.stride = static_cast<std::int32_t>(stride);
  frame.pixels.assign(static_cast<std::size_t>(stride * height), 0);
  return frame;
}

std::span<std::uint8_t> FrameBitmap::Row(std::int32_t y) {
  return std::span<std::uint8_t>(pixels).subspan(
      static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
      static_cast<std::size_t>(stride));
}

std::span<const std::uint8_t> FrameBitmap::Row(std::int32_t y) const {
  return std::span<const std::uint8_t>(pixels).subspan(
      static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
      static_cast<std::size_t>(stride));
}

}  // namespace lumora
