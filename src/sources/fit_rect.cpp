/*
 * Places a video in an area: at native size and centred when it fits, otherwise shrunk to the
 * limiting side with its aspect kept.
 */
#include "sources/fit_rect.h"

namespace lumora {

FitResult FitVideo(std::int32_t video_width, std::int32_t video_height, std::int32_t area_width,
                   std::int32_t area_height, Stretch stretch, FitMode previous_mode) {
  const std::int32_t w = area_width;
  const std::int32_t h = area_height;
  // No fit is chosen here, so the caller's previous mode passes through unchanged.
  if (stretch == Stretch::kFillArea)
    return {{0, 0, w, h}, previous_mode};
  if (h >= video_height && w >= video_width) {
    const std::int32_t left = (w - video_width) / 2;
    const std::int32_t top = (h - video_height) / 2;
    return {{left, top, left + video_width, top + video_height}, FitMode::kNativeCentred};
  }
  // A video without a size has no aspect; it fills the area rather than dividing by zero.
  if (video_width <= 0 || video_height <= 0)
    return {{0, 0, w, h}, FitMode::kExactAspect};
  const double video_aspect = static_cast<double>(video_width) / video_height;
  const double area_aspect = static_cast<double>(w) / h;
  if (video_aspect > area_aspect) {
    // Multiplying in 64 bits before dividing avoids overflow: 1920x1080 in 800x600 gives height
    // 450, top 75.
    const auto fitted_h =
        static_cast<std::int32_t>(static_cast<std::int64_t>(video_height) * w / video_width);
    const std::int32_t top = (h - fitted_h) / 2;
    return {{0, top, w, top + fitted_h}, FitMode::kWidthLimited};
  }
  if (area_aspect > video_aspect) {
    // For 640x480 in 800x400 the width becomes 533 and left 133; the division drops the fraction.
    const auto fitted_w =
        static_cast<std::int32_t>(static_cast<std::int64_t>(video_width) * h / video_height);
    const std::int32_t left = (w - fitted_w) / 2;
    return {{left, 0, left + fitted_w, h}, FitMode::kHeightLimited};
  }
  return {{0, 0, w, h}, FitMode::kExactAspect};
}

}  // namespace lumora
