#pragma once
// A camera's formats as the stand-by settings dialog lists them: sizes grouped by format code.

#include <array>
#include <cstdint>

namespace lumora {

struct CameraFrameSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct CameraFormatGroup {
  static constexpr std::int32_t kMaxSizes = 100;
  std::int32_t size_count = 0;
  std::array<CameraFrameSize, kMaxSizes> sizes{};
  std::uint32_t subtype = 0;  // see SubtypeNameTable
};

struct CameraFormatTable {
  static constexpr std::int32_t kMaxGroups = 16;
  std::int32_t group_count = 0;
  std::array<CameraFormatGroup, kMaxGroups> groups{};

  void Clear() { *this = CameraFormatTable{}; }

  // Adds one format the device offers, in the device's order. It joins the first group of the
  // same code, or opens a new group at the end. Once 16 groups exist nothing more is added (not
  // even sizes of an existing group), and a group that holds 100 sizes takes no more. Duplicates
  // are kept.
  void Add(std::int32_t width, std::int32_t height, std::uint32_t subtype);
};

}  // namespace lumora

namespace lumora {
// The dialog reads the table as one block of this size.
static_assert(sizeof(CameraFormatTable) == 12932);
}  // namespace lumora
