#pragma once
// The texts the view writes into the status panes.

#include <cstdint>
#include <string>

#include "serving/view_mode.h"

namespace lumora {

// Strings 138, 140, 141.
std::string ModeNameText(ViewMode mode);
// "画面サイズ : %4d x %4d" (string 132).
std::string PictureSizeText(std::int32_t width, std::int32_t height);
// "フレーム : %03d/%03d" (string 149): the index on screen and count - 1.
std::string FrameCounterText(std::int32_t index, std::int32_t last_index);
// "%lld/%lld": position and stop position.
std::string MoviePositionText(std::int64_t position, std::int64_t stop_position);

}  // namespace lumora
