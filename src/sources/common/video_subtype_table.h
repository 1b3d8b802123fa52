#pragma once
// The frame formats a grabber can deliver, indexed by the "VideoSubType" setting. Shared by the
// movie source, the camera source and the stand-by settings dialog.

#include <array>
#include <cstdint>
#include <optional>

#include "sources/common/bitmap_info_header.h"

namespace lumora {

struct VideoSubtype {
  const char* name;           // shown to the user
  std::uint16_t bit_count;    // bits per pixel of the delivered bitmap
  std::uint32_t compression;  // bitmap header compression code
};

// 0 "RGB24": bottom-up rows of B, G, R bytes, each row padded to 4 bytes.
// 1 "YUY2":  bottom-up rows of Y0 U Y1 V (two pixels per four bytes), padded to 4 bytes.
inline constexpr std::array<VideoSubtype, 2> kVideoSubtypeTable = {{
    {"RGB24", 24, kCompressionRgb},
    {"YUY2", 16, kFourCcYuy2},
}};

inline constexpr int kSubtypeRgb24 = 0;
inline constexpr int kSubtypeYuy2 = 1;

// The table row for a stored setting value; empty when the value names no row.
std::optional<VideoSubtype> FindVideoSubtype(std::int32_t index);
// The row the camera source delivers for a stored setting value: one that names no row reads as
// "RGB24", the first.
const VideoSubtype& GrabberVideoSubtype(std::int32_t index);

// The 40-byte header of a width x height frame in `subtype` (rows bottom-up, so a positive
// height), with its image size filled in.
BitmapInfoHeader SubtypeBitmapHeader(const VideoSubtype& subtype, std::int32_t width,
                                     std::int32_t height);

}  // namespace lumora
