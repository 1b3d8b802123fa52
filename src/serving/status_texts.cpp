/*
 * Builds the status pane texts; three come from the string table, while the movie position uses a
 * fixed format with no words in it.
 */
#include "serving/status_texts.h"

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {

std::string ModeNameText(ViewMode mode) {
  switch (mode) {
    case ViewMode::kDataPlay:
      return LoadString(string_id::kPlaybackModeName);
    case ViewMode::kCameraCapture:
      return LoadString(string_id::kCameraCaptureModeName);
    case ViewMode::kStandby:
      return LoadString(string_id::kStandbyModeName);
  }
  // Reached when `mode` holds none of the three enumerators; the result is then an empty string.
  return {};
}

std::string PictureSizeText(std::int32_t width, std::int32_t height) {
  return FormatString(string_id::kScreenSize, width, height);
}

std::string FrameCounterText(std::int32_t index, std::int32_t last_index) {
  return FormatString(string_id::kFrameCounter, index, last_index);
}

std::string MoviePositionText(std::int64_t position, std::int64_t stop_position) {
  // The casts match %lld, because std::int64_t may be plain long on the platform.
  return FormatText("%lld/%lld", static_cast<long long>(position),
                    static_cast<long long>(stop_position));
}

}  // namespace lumora
