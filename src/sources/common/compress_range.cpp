/*
 * Stretches YUY2 bytes through two 256-entry lookup tables, one for luma and one for chroma. The
 * tables are built on the first request and then shared read-only, so a frame costs one lookup per
 * byte.
 */
#include "sources/common/compress_range.h"

#include <algorithm>
#include <cmath>

namespace lumora {
namespace {

std::uint8_t ClampRound(double value) {
  // Clamping comes before the cast, because converting a double outside 0..255 to a byte is
  // undefined; luma 0 gives about -18.6 and ends as 0.
  return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

CompressRangeTables BuildTables() {
  CompressRangeTables tables{};
  for (int v = 0; v < 256; ++v) {
    // Luma 16 maps to 0 and 235 to 254.8, rounded to 255. Chroma is scaled around its neutral 128,
    // which stays 128.
    tables.luma[v] = ClampRound((v - 16) * 256.0 / 220.0);
    tables.chroma[v] = ClampRound((v - 128) * 256.0 / 225.0 + 128.0);
  }
  return tables;
}

}  // namespace

const CompressRangeTables& GetCompressRangeTables() {
  static const CompressRangeTables kTables = BuildTables();
  return kTables;
}

void ExpandCompressedRange(std::span<std::uint8_t> bytes) {
  const CompressRangeTables& tables = GetCompressRangeTables();
  const std::size_t pairs = bytes.size() / 2;
  std::uint8_t* data = bytes.data();
  for (std::size_t i = 0; i < pairs; ++i) {
    data[2 * i] = tables.luma[data[2 * i]];
    data[2 * i + 1] = tables.chroma[data[2 * i + 1]];
  }
  // A last unpaired byte has an even index, so it is luma.
  if (bytes.size() % 2 != 0)
    data[bytes.size() - 1] = tables.luma[data[bytes.size() - 1]];
}

}  // namespace lumora
