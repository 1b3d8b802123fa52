#pragma once
// How a served signal moves its source on: by the capture mode, the frame step, the loop mode
// and "input fixed". Pure functions, shared by the tables of every source kind.

#include <cstdint>
#include <optional>

#include "core/run_context.h"

namespace lumora {

// Capture modes 0 (step) and 1 (seek) move the source on; 2 (capture only) does not.
constexpr bool CaptureModeAdvances(std::int32_t capture_mode) {
  return capture_mode == 0 || capture_mode == 1;
}

// "Video input fixed" is checked (32830, enabled or not).
bool InputFixed(const RunContext& context);

// Where an advance from `index` goes: `frame_step` further, at most to the last picture; from
// the last one back to the first (`loop_mode` 0), nowhere (1: the source stops there) or
// nowhere else (any other: the last picture again).
std::optional<std::int32_t> AdvancedIndex(std::int32_t index, std::int32_t count,
                                          std::int32_t frame_step, std::int32_t loop_mode);

}  // namespace lumora
