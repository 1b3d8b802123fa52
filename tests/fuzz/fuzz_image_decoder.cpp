// Any bytes through the decoder route (Qt's readers and our glue around them): either no frame,
// or a frame whose fields agree with its rows; an indexed GIF frame only uses its palette.

#include <QImageReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "sources/common/bitmap_info_header.h"
#include "sources/pictures/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = [] {
    QImageReader::setAllocationLimit(16);  // MiB; keeps the fuzzer on parsing
    return true;
  }();
  (void)limited;
  const auto frame = lumora::DecodeWithImageDecoder(std::span<const std::uint8_t>(data, size), "");
  if (!frame)
    return 0;
  const std::int64_t stride = lumora::BitmapInfoHeader::Stride(frame->width, frame->bits_per_pixel);
  if (frame->width <= 0 || frame->height <= 0 || frame->stride != stride ||
      frame->pixels.size() != static_cast<std::size_t>(stride) * frame->height ||
      frame->palette.size() > 256 || (frame->bits_per_pixel <= 8) == frame->palette.empty())
    std::abort();
  const bool gif = size >= 4 && std::memcmp(data, "GIF8", 4) == 0;
  if (gif) {
    for (std::int32_t y = 0; y < frame->height; ++y) {
      const auto row = frame->Row(y);
      for (std::int32_t x = 0; x < frame->width; ++x) {
        if (row[static_cast<std::size_t>(x)] >= frame->palette.size())
          std::abort();
      }
    }
  }
  return 0;
}
