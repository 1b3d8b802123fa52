#pragma once
// Camera-side forms of the pieces the movie source shares: the grabber's output formats and the
// letterbox fit. Kept apart from the movie source's own definitions until both are merged.

#include <array>
#include <cstdint>
#include <string_view>

namespace lumora::camera_fit {

// What the grabber delivers; index = the "VideoSubType" setting.
struct GrabberFormat {
  std::string_view name;
  std::uint32_t subtype;
  std::uint16_t bits_per_pixel;
};
inline constexpr std::array<GrabberFormat, 2> kVideoSubtypes = {{
    {"RGB24", 0xE436EB7D, 24},
    {"YUY2", 0x32595559, 16},
}};
// A stored value outside the table reads as RGB24, the first row.
inline const GrabberFormat& VideoSubtype(std::int32_t index) {
  return index == 1 ? kVideoSubtypes[1] : kVideoSubtypes[0];
}

enum class FitMode : std::int32_t {
  kExact = 0,
  kHeightLimited = 1,
  kWidthLimited = 2,
  kNative = 3
};

struct VideoRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool operator==(const VideoRect&) const = default;
};

struct FitResult {
  VideoRect rect;
  FitMode mode = FitMode::kExact;
};

// The rectangle in which a video_width x video_height picture is shown in an area_width x
// area_height area at (0, 0). With `stretch` the whole area is used and `previous_mode` is kept.
// A picture that fits is centred at its native size; otherwise it is scaled to the limiting side.
FitResult FitVideo(std::int32_t area_width, std::int32_t area_height, std::int32_t video_width,
                   std::int32_t video_height, bool stretch, FitMode previous_mode);

}  // namespace lumora::camera_fit
