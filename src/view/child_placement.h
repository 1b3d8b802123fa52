#pragma once
// Where the view's children sit: after every change of the view's size, after the
// stretch command, and when a movie is laid out for stand-by.

#include "core/run_context.h"
#include "serving/media_sources.h"
#include "serving/served_state.h"
#include "view/view_ports.h"

namespace lumora {

class ChildPlacement {
 public:
  struct Ports {
    ViewSurface& surface;
    SliderPort& slider;
    CameraListPort& camera_list;
    DataPlayWindowPort& data_play_window;
  };

  ChildPlacement(const RunContext& context, const ServedState& state, MediaSources sources,
                 Ports ports)
      : context_(context), state_(state), sources_(sources), ports_(ports) {}

  // The view's position or size changed; nothing while `source_failed`.
  void OnResized();
  // After 32783 changed the sources' stretch flags: refit the shown video.
  void Refit();
  // The slider to the 25-pixel band above the strip.
  void PlaceSlider();
  void PlaceCameraList();
  // Stand-by with a movie: the slider, then the data play window at the movie's fitted
  // rectangle with the video filling it.
  void LayOutMovieStandby();

 private:
  const RunContext& context_;
  const ServedState& state_;
  MediaSources sources_;
  Ports ports_;
};

}  // namespace lumora
