/*
 * Walks the blocks of a GIF file up to its first image descriptor and returns the colour table
 * which that image uses. ReadTable and SkipSubBlocks advance the caller's offset, so
 * ReadGifFirstPalette goes on where they stop. A transparent index met on the way is held until
 * the table size is known. Data that ends early or an unknown block gives nullopt.
 */
#include "sources/pictures/gif_palette.h"

#include <algorithm>
#include <cstring>

namespace lumora {
namespace {

bool ReadTable(std::span<const std::uint8_t> file, std::size_t& at, std::size_t entries,
               std::vector<RgbQuad>& colors) {
  if (entries * 3 > file.size() - at)
    return false;
  colors.resize(entries);
  for (std::size_t k = 0; k < entries; ++k) {
    // The file stores red, green, blue, while RgbQuad starts with blue.
    colors[k] = RgbQuad{file[at + 2], file[at + 1], file[at], 0};
    at += 3;
  }
  return true;
}

// Skips data sub-blocks up to and including the terminator.
bool SkipSubBlocks(std::span<const std::uint8_t> file, std::size_t& at) {
  while (at < file.size()) {
    const std::size_t length = file[at++];
    if (length == 0)
      return true;
    if (length > file.size() - at)
      return false;
    at += length;
  }
  return false;
}

}  // namespace

std::optional<GifPalette> ReadGifFirstPalette(std::span<const std::uint8_t> file) {
  if (file.size() < 13 ||
      (std::memcmp(file.data(), "GIF87a", 6) != 0 && std::memcmp(file.data(), "GIF89a", 6) != 0))
    return std::nullopt;
  GifPalette result;
  std::vector<RgbQuad> global;
  const std::uint8_t screen_flags = file[10];
  result.background_index = file[11];
  std::size_t at = 13;
  // The low three bits give the table size: flags 0x87 mean 2 << 7 = 256 entries, 768 bytes.
  if ((screen_flags & 0x80) && !ReadTable(file, at, std::size_t{2} << (screen_flags & 7), global))
    return std::nullopt;
  while (at < file.size()) {
    const std::uint8_t introducer = file[at++];
    if (introducer == 0x21) {  // extension
      if (at >= file.size())
        return std::nullopt;
      const std::uint8_t label = file[at++];
      // The block is only peeked at: its size byte, flags, two delay bytes, then the index at
      // offset 4. The offset stays on the size byte because SkipSubBlocks has to start there.
      if (label == 0xF9 && at + 5 <= file.size() && file[at] >= 4 && (file[at + 1] & 1))
        result.transparent_index = file[at + 4];
      if (!SkipSubBlocks(file, at))
        return std::nullopt;
    } else if (introducer == 0x2C) {  // the first image
      if (file.size() - at < 9)
        return std::nullopt;
      const std::uint8_t image_flags = file[at + 8];
      at += 9;
      if (image_flags & 0x80) {
        if (!ReadTable(file, at, std::size_t{2} << (image_flags & 7), result.colors))
          return std::nullopt;
      } else {
        result.colors = std::move(global);
      }
      if (result.colors.empty())
        return std::nullopt;
      // An index outside the table names no colour; pixels must stay within the palette.
      if (result.transparent_index >= static_cast<int>(result.colors.size()))
        result.transparent_index = -1;
      result.background_index =
          std::min(result.background_index, static_cast<int>(result.colors.size()) - 1);
      return result;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace lumora
