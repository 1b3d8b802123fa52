/*
 * Computes the view's rectangles, fills and text position from plain values, without painting or
 * keeping anything. The bands are measured up from the client's bottom edge, and the erase, the
 * picture and the text build on those same rectangles so that they agree. EraseFills picks the
 * fills by source kind and falls back to one background fill when that source shows nothing.
 */
#include "view/display_layout.h"

namespace lumora {

PixelRect TextStripRect(ClientArea client) {
  return {0, client.height - layout::kTextStripHeight, client.width, layout::kTextStripHeight};
}

PixelRect SliderRect(ClientArea client) {
  return {0, client.height - layout::kMovieReservedBottom, client.width, layout::kSliderBandHeight};
}

PixelRect CameraListRect(ClientArea client) {
  // The height includes the open list, so the rectangle runs past the client: with a height of 480
  // it starts at 455 and ends at 555.
  if (client.width <= 0 || client.height <= 0)
    return {};
  return {0, client.height - layout::kCameraListHeight, client.width,
          layout::kCameraListDropDownHeight};
}

PixelRect ListPictureRect(ClientArea client) {
  return {0, 0, client.width, client.height - layout::kMovieReservedBottom};
}

std::vector<Fill> VideoBars(const LastFit& fit, ClientArea client, std::int32_t reserved_bottom) {
  const VideoRect& r = fit.rect;
  const std::int32_t w = client.width;
  std::vector<Fill> bars;
  // kNativeCentred takes both pairs of bars; a mode named in neither test gets none.
  const bool side = fit.mode == FitMode::kHeightLimited || fit.mode == FitMode::kNativeCentred;
  const bool above_below =
      fit.mode == FitMode::kWidthLimited || fit.mode == FitMode::kNativeCentred;
  if (side) {
    // The side bars span only the video's own height, because the bars above and below cover the
    // full width, corners included.
    bars.push_back({{0, r.top, r.left, r.bottom - r.top}, colour::kBar});
    bars.push_back({{r.right, r.top, w - r.right, r.bottom - r.top}, colour::kBar});
  }
  if (above_below) {
    bars.push_back({{0, 0, w, r.top}, colour::kBar});
    // For a 480-pixel client, a video bottom of 398 and 43 reserved pixels, this bar is 39 high
    // and ends at 437, where the slider band starts.
    bars.push_back({{0, r.bottom, w, client.height - r.bottom - reserved_bottom}, colour::kBar});
  }
  return bars;
}

std::vector<Fill> EraseFills(const DisplayInputs& in) {
  const Fill whole{{0, 0, in.client.width, in.client.height}, colour::kBackground};
  const Fill strip{TextStripRect(in.client), colour::kStrip};
  std::vector<Fill> fills;
  switch (in.mode) {
    case SourceKind::kMovie:
      if (!in.movie_open)
        return {whole};
      fills = VideoBars(in.movie_fit, in.client, layout::kMovieReservedBottom);
      // Strip and bars leave the 25-pixel slider band between them unfilled.
      fills.insert(fills.begin(), strip);
      return fills;
    case SourceKind::kImageListOrFolder:
      // The picture and the slider cover the rest.
      return {in.list_shown ? strip : whole};
    case SourceKind::kCamera:
      if (!in.camera_connected)
        return {whole};
      fills = VideoBars(in.camera_fit, in.client, layout::kCameraReservedBottom);
      fills.insert(fills.begin(), strip);
      return fills;
  }
  return {whole};  // a stored "mode" outside 0..2: no source is shown
}

std::optional<PixelRect> PictureTarget(const DisplayInputs& in) {
  if (!in.list_shown)
    return std::nullopt;
  return ListPictureRect(in.client);
}

TextPlacement PlaceText(const DisplayInputs& in, std::int32_t text_width) {
  TextPlacement placement;
  // May be negative: a 305-pixel text in a 300-pixel client starts at -2.
  placement.left = (in.client.width - text_width) / 2;
  placement.top = in.client.height - layout::kTextTopAboveBottom;
  if (in.mode == SourceKind::kImageListOrFolder) {
    placement.colour = colour::kListText;
    // Without a shown list `strip` stays unset, so no strip is filled before the text.
    if (in.list_shown) {
      placement.strip = TextStripRect(in.client);
      placement.background = colour::kStrip;
    }
  } else {
    placement.colour = colour::kVideoText;
  }
  return placement;
}

}  // namespace lumora
