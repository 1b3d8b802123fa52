// Any bytes: the bitmap reader either fails or gives a frame whose fields agree with its rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sources/common/bitmap_info_header.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "sources/pictures/gif_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto frame = lumora::ReadBitmapFile(bytes)) {
    const std::int64_t stride =
        lumora::BitmapInfoHeader::Stride(frame->width, frame->bits_per_pixel);
    if (frame->width <= 0 || frame->height <= 0 || frame->stride != stride ||
        frame->pixels.size() != static_cast<std::size_t>(stride) * frame->height ||
        frame->palette.size() > 256)
      std::abort();
    // What we write, we read back the same.
    const auto again = lumora::ReadBitmapFile(lumora::WriteBitmapFile(*frame));
    if (!again || again->pixels != frame->pixels || again->palette != frame->palette)
      std::abort();
  }
  if (const auto gif = lumora::ReadGifFirstPalette(bytes)) {
    if (gif->colors.empty() || gif->colors.size() > 256)
      std::abort();
  }
  return 0;
}
