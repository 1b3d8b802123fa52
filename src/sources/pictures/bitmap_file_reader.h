#pragma once
// Our reader and writer of Windows bitmap files (the bitmap route of picture decoding).
//
// Read: the 14-byte file header, then the old 12-byte core header or an information header of
// 40 bytes or more; 1, 4, 8, 16, 24 and 32 bits per pixel; uncompressed, RLE8, RLE4 and bit
// fields. The frame keeps the file's width, height, depth, colour table and pixel values;
// top-down files are turned bottom-up. Bit-field files whose masks are the plain layout
// (5-5-5 for 16 bits, 8-8-8 for 32 bits) are copied; other masks have no place in a frame and
// are expanded to 24 bits (32 with alpha when an alpha mask is given). Anything malformed fails.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "sources/common/frame_bitmap.h"

namespace lumora {

std::optional<FrameBitmap> ReadBitmapFile(std::span<const std::uint8_t> file);
std::optional<FrameBitmap> ReadBitmapFile(const std::filesystem::path& path);

// The frame as an uncompressed bitmap file (40-byte header, its palette, its rows); 16-bit
// frames are 5-5-5.
std::vector<std::uint8_t> WriteBitmapFile(const FrameBitmap& frame);

// The whole file, or nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

}  // namespace lumora
