#pragma once
// The "CompressRange" setting: whether studio-range YUY2 frames are expanded to full range before
// they are written to the board (sources/common/compress_range.h does the expansion). It is stored
// as a number: 0 off, any other value on; the tool writes back the value it read.

#include <cstdint>

namespace lumora {

enum class CompressRange : std::int32_t {
  kOff = 0,
  kOn = 1,
};

// Whether the expansion applies: every stored value but 0 switches it on.
constexpr bool CompressRangeOn(CompressRange setting) {
  return setting != CompressRange::kOff;
}

}  // namespace lumora
