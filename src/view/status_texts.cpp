/*
 * Builds status texts: mode names, picture size and frame counter take their wording from the
 * string table, the movie position from a format fixed here.
 */
#include "view/status_texts.h"

#include "resources/string_table.h"
#include "view/view_string_ids.h"

namespace lumora {

std::string ModeNameText(ViewMode mode) {
  switch (mode) {
    case ViewMode::kDataPlay:
      return LoadString(view_string::kDataPlayMode);
    case ViewMode::kCameraCapture:
      return LoadString(view_string::kCameraMode);
    case ViewMode::kStandby:
      return LoadString(view_string::kStandbyMode);
  }
  return {};
}

std::string PictureSizeText(std::int32_t width, std::int32_t height) {
  return FormatString(view_string::kPictureSize, width, height);
}

std::string FrameCounterText(std::int32_t index, std::int32_t last_index) {
  return FormatString(view_string::kFrameCounter, index, last_index);
}

std::string MoviePositionText(std::int64_t position, std::int64_t stop_position) {
  // The casts give %lld the exact type it expects, since std::int64_t is plain long on some
  // platforms; position 12 with stop 250 reads 12/250.
  return FormatText("%lld/%lld", static_cast<long long>(position),
                    static_cast<long long>(stop_position));
}

}  // namespace lumora
