/*
 * Checks the lookup tables that turn camera format codes into names, groups and output subtypes.
 * SubtypeFromPixelFormat maps a device's code to the tool's code, CameraFormatTable collects sizes
 * under such codes, and FindSubtypeName gives the text for one. The tables have fixed limits and
 * fallbacks, and the tests fix what happens beyond them: extra entries are dropped, an unlisted
 * code is "unknown", and an invalid stored subtype reads as RGB24.
 */
#include <gtest/gtest.h>

#include <set>

#include "sources/camera/camera_format_table.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/subtype_name_table.h"
#include "sources/common/video_subtype_table.h"

namespace lumora {
namespace {

TEST(SubtypeNameTable, HasItsRowsInOrderAndAnswersUnknownOtherwise) {
  ASSERT_EQ(SubtypeNameTable.size(), 36u);
  EXPECT_EQ(SubtypeNameTable.front().name, "AYUV");
  EXPECT_EQ(SubtypeNameTable.back().name, "WAKE");
  struct Case {
    std::uint32_t code;
    std::string_view name;
  };
  const Case cases[] = {
      {0x32595559, "YUY2"},   {0x56595559, "YUYV"},
      {0xE436EB7D, "RGB24"},  {0x47504A4D, "MJPG"},
      {0x773C9AC0, "ARGB32"}, {0xE436EB81, "MPEG1Payload"},
      {0x454B4157, "WAKE"},   {0x3231564E /* NV12 */, "unknown"},
      {0, "unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindSubtypeName(c.code), c.name) << std::hex << c.code;
}

// Sizes arrive with the codes mixed. YUY2 came first and so stays group 0, and its second 640 x
// 480 is kept as a third entry.
TEST(CameraFormatTable, GroupsByCodeInOrderOfFirstAppearanceKeepingDuplicates) {
  CameraFormatTable table;
  table.Add(640, 480, camera_subtype::kYuy2);
  table.Add(1280, 720, camera_subtype::kMjpg);
  table.Add(320, 240, camera_subtype::kYuy2);
  table.Add(640, 480, camera_subtype::kYuy2);
  ASSERT_EQ(table.group_count, 2);
  EXPECT_EQ(table.groups[0].subtype, camera_subtype::kYuy2);
  EXPECT_EQ(table.groups[1].subtype, camera_subtype::kMjpg);
  ASSERT_EQ(table.groups[0].size_count, 3);
  EXPECT_EQ(table.groups[0].sizes[1].width, 320);
  EXPECT_EQ(table.groups[0].sizes[2].width, 640);
  EXPECT_EQ(table.groups[1].size_count, 1);

  table.Clear();
  EXPECT_EQ(table.group_count, 0);
  // The sizes of group 0 are checked too, because resetting group_count alone would leave old
  // sizes for the next Add.
  EXPECT_EQ(table.groups[0].size_count, 0);
}

TEST(CameraFormatTable, DropsThe101stSizeAndThe17thCode) {
  CameraFormatTable table;
  for (int i = 0; i < 101; ++i)
    table.Add(100 + i, 100, camera_subtype::kYuy2);
  EXPECT_EQ(table.groups[0].size_count, 100);
  // Widths run from 100, so the hundredth is 199 and the dropped one is 200.
  EXPECT_EQ(table.groups[0].sizes[99].width, 199);
  // Group 0 is already YUY2, so code 1 becomes group 1 and code 15 takes the last place, group 15.
  // Code 16 would be the 17th group and is dropped.
  for (std::uint32_t code = 1; code <= 16; ++code)
    table.Add(64, 48, code);
  EXPECT_EQ(table.group_count, 16);
  EXPECT_EQ(table.groups[15].subtype, 15u);
  // Full: neither a new code nor another size of a known one is taken.
  table.Add(32, 24, 1);
  EXPECT_EQ(table.groups[1].size_count, 1);
}

TEST(CameraPixelFormats, MapDeviceCodesOntoTheToolsCodes) {
  struct Case {
    std::uint32_t v4l2;
    std::uint32_t subtype;
  };
  // Several device codes may share one result, as MJPG and JPEG do. NV12 has no mapping and comes
  // back unchanged.
  const Case cases[] = {
      {FourCc('Y', 'U', 'Y', 'V'), 0x32595559},
      {FourCc('M', 'J', 'P', 'G'), 0x47504A4D},
      {FourCc('J', 'P', 'E', 'G'), 0x47504A4D},
      {FourCc('B', 'G', 'R', '3'), 0xE436EB7D},
      {FourCc('R', 'G', 'B', '3'), 0xE436EB7D},
      {FourCc('X', 'R', '2', '4'), 0xE436EB7E},
      {FourCc('A', 'R', '2', '4'), 0x773C9AC0},
      {FourCc('R', 'G', 'B', 'P'), 0xE436EB7B},
      {FourCc('R', 'G', 'B', 'O'), 0xE436EB7C},
      {FourCc('U', 'Y', 'V', 'Y'), 0x59565955},
      {FourCc('N', 'V', '1', '2'), FourCc('N', 'V', '1', '2')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SubtypeFromPixelFormat(c.v4l2), c.subtype) << std::hex << c.v4l2;
  // The first letter goes into the lowest byte: 'Y' is 0x59 and '2' is 0x32, which ends up on top.
  EXPECT_EQ(FourCc('Y', 'U', 'Y', '2'), 0x32595559u);
}

TEST(CameraVideoSubtype, StoredValueOutsideTheTableReadsAsRgb24) {
  EXPECT_STREQ(GrabberVideoSubtype(0).name, "RGB24");
  EXPECT_STREQ(GrabberVideoSubtype(1).name, "YUY2");
  EXPECT_EQ(GrabberVideoSubtype(1).compression, 0x32595559u);
  EXPECT_STREQ(GrabberVideoSubtype(7).name, "RGB24");
  EXPECT_STREQ(GrabberVideoSubtype(-1).name, "RGB24");
}

}  // namespace
}  // namespace lumora
