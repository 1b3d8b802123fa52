/*
 * Looks up rows of the shared subtype table by stored setting value, strictly or with a default,
 * and builds the bitmap header that matches a row.
 */
#include "sources/common/video_subtype_table.h"

namespace lumora {

std::optional<VideoSubtype> FindVideoSubtype(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kVideoSubtypeTable.size())
    return std::nullopt;
  return kVideoSubtypeTable[static_cast<std::size_t>(index)];
}

// Returns a reference into the constant table, so it stays valid for the whole run.
const VideoSubtype& GrabberVideoSubtype(std::int32_t index) {
  return index == kSubtypeYuy2 ? kVideoSubtypeTable[kSubtypeYuy2]
                               : kVideoSubtypeTable[kSubtypeRgb24];
}

BitmapInfoHeader SubtypeBitmapHeader(const VideoSubtype& subtype, std::int32_t width,
                                     std::int32_t height) {
  BitmapInfoHeader header;
  header.width = width;
  header.height = height;
  header.planes = 1;
  header.bit_count = subtype.bit_count;
  header.compression = subtype.compression;
  // Multiplied in 64 bits before narrowing; a 24-bit frame 5 wide and 2 high has 16-byte rows, so
  // 32 bytes.
  header.size_image = static_cast<std::uint32_t>(
      BitmapInfoHeader::Stride(width, subtype.bit_count) * static_cast<std::int64_t>(height));
  return header;
}

}  // namespace lumora
