#pragma once
// Where the view's bands, bars, picture and text go: pure functions of the client
// area, the source kind, the shown-state flags and the sources' last fit. The widget paints what
// these say and decides nothing itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/param_info.h"
#include "sources/common/fit_rect.h"
#include "sources/common/video_window_port.h"

namespace lumora {

namespace layout {
inline constexpr std::int32_t kTextStripHeight = 18;
inline constexpr std::int32_t kSliderBandHeight = 25;
// A movie or an image list leaves the strip and the slider band below the picture.
inline constexpr std::int32_t kMovieReservedBottom = kTextStripHeight + kSliderBandHeight;
// A camera leaves only the strip.
inline constexpr std::int32_t kCameraReservedBottom = kTextStripHeight;
inline constexpr std::int32_t kTextTopAboveBottom = 15;
inline constexpr std::int32_t kCameraListHeight = 25;           // over the strip
inline constexpr std::int32_t kCameraListDropDownHeight = 100;  // with its open list
}  // namespace layout

// A rectangle as (x, y, width, height) in client coordinates.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

namespace colour {
inline constexpr Rgb kBackground{50, 50, 50};  // where nothing is shown
inline constexpr Rgb kStrip{70, 20, 100};      // the text strip
inline constexpr Rgb kBar{0, 0, 0};            // beside a video
inline constexpr Rgb kListText{200, 200, 125};
inline constexpr Rgb kVideoText{255, 255, 255};
}  // namespace colour

struct Fill {
  PixelRect rect;
  Rgb colour;
  bool operator==(const Fill&) const = default;
};

// A source's last fit.
struct LastFit {
  FitMode mode = FitMode::kExactAspect;
  VideoRect rect;
};

// What the display needs to know about the view.
struct DisplayInputs {
  ClientArea client;
  SourceKind mode = SourceKind::kMovie;
  bool movie_open = false;
  bool list_shown = false;
  bool camera_connected = false;
  LastFit movie_fit;
  LastFit camera_fit;
};

// How the bottom text is drawn.
struct TextPlacement {
  std::int32_t left = 0;
  std::int32_t top = 0;
  Rgb colour;
  // With a strip: the whole strip is filled with `background` first and the text clipped to it.
  std::optional<PixelRect> strip;
  Rgb background;
};

PixelRect TextStripRect(ClientArea client);
// The slider band: (0, bottom - 43) with the client width and a height of 25.
PixelRect SliderRect(ClientArea client);
// (0, bottom - 25) with the client width and a height of 100; empty for an empty client area.
PixelRect CameraListRect(ClientArea client);
// Where the image list picture is stretched: everything above the 43-pixel band.
PixelRect ListPictureRect(ClientArea client);
// The bars beside a video fitted by `fit`, with `reserved_bottom` pixels left below it.
std::vector<Fill> VideoBars(const LastFit& fit, ClientArea client, std::int32_t reserved_bottom);

// The erase: every fill in painting order.
std::vector<Fill> EraseFills(const DisplayInputs& in);
// Where the image list picture goes; none unless a picture is shown.
std::optional<PixelRect> PictureTarget(const DisplayInputs& in);
// The bottom text of `text_width` pixels: left edge (width - text_width) / 2 truncated toward
// zero (a text wider than the client starts left of it), top bottom - 15.
TextPlacement PlaceText(const DisplayInputs& in, std::int32_t text_width);

}  // namespace lumora
