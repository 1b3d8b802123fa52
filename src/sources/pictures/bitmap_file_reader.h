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
// From a file: only a regular file is read (see sources/common/regular_file.h), and only what
// the format needs: the headers, the colour table and the rows (the rows straight into the
// frame), or for RLE the compressed data up to a bound set by the picture's size.
std::optional<FrameBitmap> ReadBitmapFile(const std::filesystem::path& path);
// The same into `frame`, reusing its memory (FrameBitmap::Reshape); false when the file is not
// a bitmap it can read (`frame` then holds nothing of use).
bool ReadBitmapFile(const std::filesystem::path& path, FrameBitmap& frame);

// The frame as an uncompressed bitmap file (40-byte header, its palette, its rows); 16-bit
// frames are 5-5-5.
std::vector<std::uint8_t> WriteBitmapFile(const FrameBitmap& frame);

// The whole of a regular file, or nullopt when it cannot be opened or read, is not a regular
// file, or is larger than `max_size` bytes (errno EFBIG).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t max_size = std::uint64_t{64}
                                                                                << 20);

}  // namespace lumora
