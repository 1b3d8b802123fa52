#pragma once
// "Compress Range": stretches studio-range YUY2 (luma 16..235, chroma 16..240) to full range
// before a frame is written to the board. Saved files are never expanded.

#include <array>
#include <cstdint>
#include <span>

namespace lumora {

struct CompressRangeTables {
  std::array<std::uint8_t, 256> luma;    // even bytes (Y0, Y1)
  std::array<std::uint8_t, 256> chroma;  // odd bytes (U, V)
};

// Computed once, on first use; safe to call from any thread.
const CompressRangeTables& GetCompressRangeTables();

// Expands YUY2 bytes in place (byte order Y0 U Y1 V; `bytes` starts on a Y byte).
void ExpandCompressedRange(std::span<std::uint8_t> bytes);

}  // namespace lumora
