/*
 * Decides which frame sizes are acceptable and lays out the pixel memory for them. Create is
 * Reshape applied to an empty frame, so both refuse the same inputs. Row relies on the stride and
 * pixel buffer that Reshape sets together.
 */
#include "sources/common/frame_bitmap.h"

#include "sources/common/bitmap_info_header.h"

namespace lumora {

bool FrameSizeAllowed(std::int64_t width, std::int64_t height) {
  // The sides are bounded before they are multiplied, so the product cannot overflow. 9000 x 8000
  // passes the side check but is refused for its 72,000,000 pixels.
  return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
         width * height <= kMaxFramePixels;
}

bool FrameBitmap::Reshape(std::int64_t new_width, std::int64_t new_height, int new_bits,
                          bool zero) {
  switch (new_bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  if (!FrameSizeAllowed(new_width, new_height))
    return false;
  // Needs the size check above to keep the arithmetic in range. Three pixels at 24 bits are 72
  // bits, rounded up to 12 bytes.
  const std::int64_t stride_bytes = BitmapInfoHeader::Stride(new_width, new_bits);
  // A padded row takes at most 4 bytes a pixel, so this refuses something further only under the
  // smaller fuzzing limit.
  if (stride_bytes * new_height > kMaxFramePixelBytes)
    return false;
  const auto size = static_cast<std::size_t>(stride_bytes * new_height);
  if (zero)
    pixels.assign(size, 0);
  else
    pixels.resize(size);  // shrinking or regrowing within the capacity keeps the memory
  // The dimensions change only after the memory is obtained, so an allocation that throws leaves
  // them as they were.
  width = static_cast<std::int32_t>(new_width);
  height = static_cast<std::int32_t>(new_height);
  bits_per_pixel = static_cast<std::uint16_t>(new_bits);
  stride = static_cast<std::int32_t>(stride_bytes);
  return true;
}

std::optional<FrameBitmap> FrameBitmap::Create(std::int64_t width, std::int64_t height,
                                               int bits_per_pixel) {
  FrameBitmap frame;
  if (!frame.Reshape(width, height, bits_per_pixel, true))
    return std::nullopt;
  return frame;
}

// `y` must be in 0..height - 1; subspan does not check it. With a stride of 12, row 2 is bytes 24
// to 35.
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
