/*
 * Fills the fixed-size table one format at a time: a linear search finds the group of the code,
 * and a miss resets and opens the slot at group_count.
 */
#include "sources/camera/camera_format_table.h"

namespace lumora {

void CameraFormatTable::Add(std::int32_t width, std::int32_t height, std::uint32_t subtype) {
  // Tested before the search, so a miss leaves index at 15 at most, inside the array.
  if (group_count >= kMaxGroups)
    return;
  std::int32_t index = 0;
  while (index < group_count && groups[static_cast<std::size_t>(index)].subtype != subtype)
    ++index;
  if (index == group_count) {
    groups[static_cast<std::size_t>(index)] = CameraFormatGroup{};
    groups[static_cast<std::size_t>(index)].subtype = subtype;
    ++group_count;
  }
  CameraFormatGroup& group = groups[static_cast<std::size_t>(index)];
  if (group.size_count >= CameraFormatGroup::kMaxSizes)
    return;
  group.sizes[static_cast<std::size_t>(group.size_count)] = CameraFrameSize{width, height};
  ++group.size_count;
}

}  // namespace lumora
