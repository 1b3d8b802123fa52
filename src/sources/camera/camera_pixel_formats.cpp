#include "sources/camera/camera_pixel_formats.h"

#include "sources/camera/subtype_name_table.h"

namespace lumora {

std::uint32_t SubtypeFromPixelFormat(std::uint32_t v4l2_fourcc) {
  struct Row {
    std::uint32_t v4l2;
    std::uint32_t subtype;
  };
  static constexpr Row kRows[] = {
      {FourCc('Y', 'U', 'Y', 'V'), camera_subtype::kYuy2},
      {FourCc('U', 'Y', 'V', 'Y'), camera_subtype::kUyvy},
      {FourCc('Y', 'V', 'Y', 'U'), camera_subtype::kYvyu},
      {FourCc('M', 'J', 'P', 'G'), camera_subtype::kMjpg},
      {FourCc('J', 'P', 'E', 'G'), camera_subtype::kMjpg},
      {FourCc('B', 'G', 'R', '3'), camera_subtype::kRgb24},
      {FourCc('R', 'G', 'B', '3'), camera_subtype::kRgb24},
      {FourCc('X', 'R', '2', '4'), camera_subtype::kRgb32},
      {FourCc('B', 'G', 'R', '4'), camera_subtype::kRgb32},
      {FourCc('A', 'R', '2', '4'), camera_subtype::kArgb32},
      {FourCc('R', 'G', 'B', 'P'), camera_subtype::kRgb565},
      {FourCc('R', 'G', 'B', 'O'), camera_subtype::kRgb555},
  };
  for (const Row& row : kRows) {
    if (row.v4l2 == v4l2_fourcc)
      return row.subtype;
  }
  return v4l2_fourcc;
}

}  // namespace lumora
