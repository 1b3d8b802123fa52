#pragma once
// The colour table that the first image of a GIF file uses (its local table, else the global
// one) and its transparent index. The image decoder draws GIF frames in 32 bits; this table
// turns them back into the indexed frame the file holds.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sources/common/frame_bitmap.h"

namespace lumora {

struct GifPalette {
  std::vector<RgbQuad> colors;  // 2 to 256 entries
  int transparent_index = -1;   // -1: none
  int background_index = 0;
};

std::optional<GifPalette> ReadGifFirstPalette(std::span<const std::uint8_t> file);

}  // namespace lumora
