#pragma once
// The view's mode and playback state. Neither is stored: both follow from fields that
// other pieces keep (WakeupMode and "mode" in the run context, `state_play` and `paused`).

#include "core/command_states.h"
#include "core/param_info.h"

namespace lumora {

enum class ViewMode { kDataPlay, kCameraCapture, kStandby };
enum class PlayState { kStopped, kPlaying, kPaused };

constexpr ViewMode ViewModeOf(WakeupMode wakeup_mode, SourceKind mode) {
  if (wakeup_mode == WakeupMode::kUser || wakeup_mode == WakeupMode::kHost)
    return ViewMode::kStandby;
  return mode == SourceKind::kCamera ? ViewMode::kCameraCapture : ViewMode::kDataPlay;
}

constexpr PlayState PlayStateOf(CommandState play, bool paused) {
  if (play != CommandState::kDisabledChecked)
    return PlayState::kStopped;
  return paused ? PlayState::kPaused : PlayState::kPlaying;
}

}  // namespace lumora
