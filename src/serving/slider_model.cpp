/*
 * Turns 64-bit movie positions into 32-bit slider units; range and thumb are divided by the same
 * step, so they share one scale.
 */
#include "serving/slider_model.h"

#include <algorithm>
#include <limits>

#include "serving/status_texts.h"

namespace lumora {
namespace {

std::int32_t ToSliderUnits(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t SliderModel::FramesPerStepFor(std::int32_t frame_format) {
  return frame_format == 1 ? 1 : 100;
}

SliderModel SliderModel::ForMovie(std::int64_t stop_position, std::int32_t frames_per_step) {
  // A step of zero or less becomes 1, keeping the division valid. Stop position 2550 with step 100
  // gives a maximum of 25.
  const std::int32_t per_step = frames_per_step > 0 ? frames_per_step : 1;
  return SliderModel(ToSliderUnits(stop_position / per_step), per_step, true);
}

SliderModel SliderModel::ForList(std::int32_t highest_index) {
  return SliderModel(highest_index, 1, false);
}

std::optional<SliderModel::Tick> SliderModel::OnTimer(const MoviePosition& movie) const {
  if (!has_timer_ || dragging_)
    return std::nullopt;
  Tick tick;
  // Without a usable position the thumb stays empty, but the text is still made, from -1.
  std::int64_t position = -1;
  if (movie.opened && movie.current != -1) {
    position = movie.current;
    tick.thumb = ToSliderUnits(position / frames_per_step_);
  }
  tick.position_text = MoviePositionText(position, movie.stop_position);
  return tick;
}

}  // namespace lumora
