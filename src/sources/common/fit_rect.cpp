#include "sources/common/fit_rect.h"

#include <limits>

namespace lumora {
namespace {

// width / height in double precision, with x / 0 as infinity and 0 / 0 as not a number (which
// compares unequal to everything, so it falls to the exact fit).
double Aspect(std::int32_t width, std::int32_t height) {
  if (height > 0)
    return static_cast<double>(width) / height;
  return width > 0 ? std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

FitResult FitVideo(std::int32_t video_width, std::int32_t video_height, std::int32_t area_width,
                   std::int32_t area_height, Stretch stretch, FitMode previous_mode) {
  // An owner smaller than the strip below the video leaves an empty area, not a negative one.
  const std::int32_t w = area_width > 0 ? area_width : 0;
  const std::int32_t h = area_height > 0 ? area_height : 0;
  if (stretch == Stretch::kFillArea)
    return {{0, 0, w, h}, previous_mode};
  if (h >= video_height && w >= video_width) {
    const std::int32_t left = (w - video_width) / 2;
    const std::int32_t top = (h - video_height) / 2;
    return {{left, top, left + video_width, top + video_height}, FitMode::kNativeCentred};
  }
  // A side of the video exceeds the area, so the divisor of the branch taken is positive.
  const double video_aspect = Aspect(video_width, video_height);
  const double area_aspect = Aspect(w, h);
  if (video_aspect > area_aspect) {
    const auto fitted_h =
        static_cast<std::int32_t>(static_cast<std::int64_t>(video_height) * w / video_width);
    const std::int32_t top = (h - fitted_h) / 2;
    return {{0, top, w, top + fitted_h}, FitMode::kWidthLimited};
  }
  if (area_aspect > video_aspect) {
    const auto fitted_w =
        static_cast<std::int32_t>(static_cast<std::int64_t>(video_width) * h / video_height);
    const std::int32_t left = (w - fitted_w) / 2;
    return {{left, 0, left + fitted_w, h}, FitMode::kHeightLimited};
  }
  return {{0, 0, w, h}, FitMode::kExactAspect};
}

}  // namespace lumora
