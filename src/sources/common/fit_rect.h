#pragma once
// Where a video of a given size is shown inside an area: the rule shared by the movie and the
// camera sources.

#include <cstdint>

namespace lumora {

struct VideoRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool operator==(const VideoRect&) const = default;
};

// How a fit placed the video.
enum class FitMode : std::int32_t {
  kExactAspect = 0,    // the area has the video's aspect: filled
  kHeightLimited = 1,  // full height, centred horizontally
  kWidthLimited = 2,   // full width, centred vertically
  kNativeCentred = 3,  // the video fits at its own size: centred
};

// The view's stretch switch: keep the video's aspect, or fill the whole area.
enum class Stretch { kKeepAspect, kFillArea };

struct FitResult {
  VideoRect rect;
  FitMode mode = FitMode::kExactAspect;
};

// The rectangle for a video_width x video_height video in an area_width x area_height area at
// (0, 0). With Stretch::kFillArea the whole area is used and `previous_mode` is kept. A negative
// area (an owner smaller than the strip below the video) counts as empty; a video of unknown size
// (0 x 0) never divides by zero.
FitResult FitVideo(std::int32_t video_width, std::int32_t video_height, std::int32_t area_width,
                   std::int32_t area_height, Stretch stretch, FitMode previous_mode);

}  // namespace lumora
