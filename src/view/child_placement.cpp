/*
 * Fits the slider, the camera list and the video to the view's current client area. The resize
 * handler works by source mode, while the refit looks only at which sources are open. Both read
 * the client area afresh and rely on the shared state flags to leave alone what is not in use.
 */
#include "view/child_placement.h"

#include "view/display_layout.h"

namespace lumora {
namespace {

VideoRect ToVideoRect(const PixelRect& r) {
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace

void ChildPlacement::PlaceSlider() {
  if (ports_.slider.exists())
    ports_.slider.Place(ToVideoRect(SliderRect(ports_.surface.client_area())));
}

void ChildPlacement::PlaceCameraList() {
  ports_.camera_list.Place(ToVideoRect(CameraListRect(ports_.surface.client_area())));
}

// The window takes the fitted rectangle with its offset; the video inside it needs only the size.
void ChildPlacement::LayOutMovieStandby() {
  PlaceSlider();
  const VideoRect rect = sources_.movie.FitToWindow(ports_.surface.client_area());
  ports_.data_play_window.Place(rect);
  sources_.movie.FillVideoWindow({rect.width(), rect.height()});
}

void ChildPlacement::OnResized() {
  if (state_.source_failed)
    return;
  const ClientArea client = ports_.surface.client_area();
  switch (context_.settings().mode) {
    case SourceKind::kCamera:
      if (state_.camera_connected)
        sources_.camera.ResizeVideo(client.width, client.height);
      else
        PlaceCameraList();
      break;
    case SourceKind::kImageListOrFolder:
      if (state_.list_shown)
        PlaceSlider();
      break;
    case SourceKind::kMovie:
      if (!state_.movie_open)
        break;
      sources_.movie.ResizeVideo(client);
      PlaceSlider();
      // With a wake-up mode set, the data play window must follow the new size as well.
      if (context_.settings().wakeup_mode != WakeupMode::kNone) {
        const VideoRect rect = sources_.movie.FitToWindow(client);
        ports_.data_play_window.Place(rect);
        sources_.movie.FillVideoWindow({rect.width(), rect.height()});
      }
      break;
  }
}

// Goes by the open flags alone, so neither the mode nor source_failed matters, and slider and list
// stay put.
void ChildPlacement::Refit() {
  const ClientArea client = ports_.surface.client_area();
  if (state_.movie_open)
    sources_.movie.ResizeVideo(client);
  if (state_.camera_connected)
    sources_.camera.ResizeVideo(client.width, client.height);
}

}  // namespace lumora
