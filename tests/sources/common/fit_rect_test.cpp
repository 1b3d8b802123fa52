/*
 * Checks how FitVideo places a video inside an area and which mode it reports. One test runs a
 * table of sizes with the aspect kept, including unknown video sizes and areas of zero or negative
 * size. The other fills the area regardless of aspect, where the mode passed in comes back
 * unchanged.
 */
#include <gtest/gtest.h>

#include "sources/common/fit_rect.h"

namespace lumora {
namespace {

// The expected rectangle holds edges, not a size: {340, 130, 660, 370} is 320 wide and 240 high.
struct FitCase {
  std::int32_t video_width, video_height, area_width, area_height;
  VideoRect expected;
  FitMode mode;
};

// Worked example: 640 x 480 into 320 x 100 is limited by height, so the width is 100 * 640 / 480 =
// 133, the left edge (320 - 133) / 2 = 93 and the right edge 226.
TEST(FitVideo, PlacesTheVideoByTheAreaAndTheAspect) {
  const FitCase cases[] = {
      {320, 240, 1000, 500, {340, 130, 660, 370}, FitMode::kNativeCentred},
      {640, 480, 320, 100, {93, 0, 226, 100}, FitMode::kHeightLimited},
      {640, 480, 320, 480, {0, 120, 320, 360}, FitMode::kWidthLimited},
      {640, 480, 320, 240, {0, 0, 320, 240}, FitMode::kExactAspect},
      {320, 240, 320, 240, {0, 0, 320, 240}, FitMode::kNativeCentred},
      {640, 480, 640, 100, {253, 0, 386, 100}, FitMode::kHeightLimited},
      // Unknown size: nothing divides by zero, even with the area shrunk below the strip.
      {0, 0, 400, 300, {200, 150, 200, 150}, FitMode::kNativeCentred},
      {0, 0, 400, -20, {200, 0, 200, 0}, FitMode::kNativeCentred},
      {640, 0, 400, -20, {0, 0, 400, 0}, FitMode::kExactAspect},
      // An owner smaller than the strip leaves an empty area, not a negative rectangle.
      {640, 480, 300, -10, {150, 0, 150, 0}, FitMode::kHeightLimited},
      {640, 480, 0, 0, {0, 0, 0, 0}, FitMode::kExactAspect},
  };
  for (const FitCase& c : cases) {
    const FitResult fit = FitVideo(c.video_width, c.video_height, c.area_width, c.area_height,
                                   Stretch::kKeepAspect, FitMode::kExactAspect);
    EXPECT_EQ(fit.rect, c.expected) << c.video_width << "x" << c.video_height << " into "
                                    << c.area_width << "x" << c.area_height;
    EXPECT_EQ(fit.mode, c.mode) << c.video_width << "x" << c.video_height;
  }
}

TEST(FitVideo, StretchFillsTheAreaAndKeepsTheLastMode) {
  const FitResult fit = FitVideo(640, 480, 300, 100, Stretch::kFillArea, FitMode::kHeightLimited);
  EXPECT_EQ(fit.rect, (VideoRect{0, 0, 300, 100}));
  EXPECT_EQ(fit.mode, FitMode::kHeightLimited);
  // A negative height counts as zero here too, so the bottom edge never lies above the top.
  EXPECT_EQ(FitVideo(640, 480, 300, -10, Stretch::kFillArea, FitMode::kNativeCentred).rect,
            (VideoRect{0, 0, 300, 0}));
}

}  // namespace
}  // namespace lumora
