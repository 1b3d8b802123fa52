/*
 * Reads the input-fixed check mark and works out a source's next index, changing no state.
 */
#include "serving/advance_rules.h"

#include <algorithm>

namespace lumora {

bool InputFixed(const RunContext& context) {
  const CommandState fix = context.command_states().input_fix;
  return fix == CommandState::kEnabledChecked || fix == CommandState::kDisabledChecked;
}

std::optional<std::int32_t> AdvancedIndex(std::int32_t index, std::int32_t count,
                                          std::int32_t frame_step, std::int32_t loop_mode) {
  // With 10 pictures and a step of 4, index 7 goes to 9, not 11; the loop mode counts only when
  // starting from 9.
  const std::int32_t last = count - 1;
  if (index != last)
    return std::min(index + frame_step, last);
  switch (loop_mode) {
    case 0:
      return 0;
    case 1:
      return std::nullopt;
    default:
      return last;
  }
}

}  // namespace lumora
