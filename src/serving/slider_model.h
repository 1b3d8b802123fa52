#pragma once
// The position slider's logic: its range, frames-per-step, the dragging flag and what
// each tick of the movie's 10 ms position timer shows. The widget (view/qt/dataplay_slider.h)
// holds one model per creation and applies what it says.

#include <cstdint>
#include <optional>
#include <string>

namespace lumora {

// What the parent view's movie source answers to the position timer.
struct MoviePosition {
  bool opened = false;
  std::int64_t current = -1;  // -1: no position could be had
  std::int64_t stop_position = 0;
};

class SliderModel {
 public:
  static constexpr int kTimerId = 10;
  static constexpr int kTimerPeriodMs = 10;

  // 1 when the movie's positions are frame numbers (`frame_format` 1), else 100.
  static std::int32_t FramesPerStepFor(std::int32_t frame_format);

  // Range 0 .. stop_position / frames_per_step (truncated); with the position timer.
  static SliderModel ForMovie(std::int64_t stop_position, std::int32_t frames_per_step);
  // Range 0 .. highest_index; no timer.
  static SliderModel ForList(std::int32_t highest_index);

  std::int32_t maximum() const { return maximum_; }
  bool has_position_timer() const { return has_timer_; }
  std::int32_t frames_per_step() const { return frames_per_step_; }

  bool dragging() const { return dragging_; }
  void set_dragging(bool dragging) { dragging_ = dragging; }
  // The user let go of the thumb.
  void OnReleasedCapture() { dragging_ = false; }

  struct Tick {
    std::optional<std::int32_t> thumb;  // the new thumb position, when the movie has one
    std::string position_text;          // status pane 3: "%lld/%lld"
  };
  // One tick of the position timer; none while dragging or without a timer.
  std::optional<Tick> OnTimer(const MoviePosition& movie) const;

 private:
  SliderModel(std::int32_t maximum, std::int32_t frames_per_step, bool has_timer)
      : maximum_(maximum), frames_per_step_(frames_per_step), has_timer_(has_timer) {}

  std::int32_t maximum_;
  std::int32_t frames_per_step_;
  bool has_timer_;
  bool dragging_ = false;
};

}  // namespace lumora
