#pragma once
// The movie's part of the playback commands: Play opens the movie anew (Stop released it),
// attaches it to the view's video window, runs it and creates the slider that follows it;
// Pause toggles the graph; Stop stands it on its start and releases it; the slider seeks.
// The movie source plays by itself: at its end it stands on the last frame and the view does
// not react (the state stays playing). Main thread only.

#include "view/played_source.h"

namespace lumora {

class MoviePlayer final : public PlayedSource {
 public:
  explicit MoviePlayer(const PlaybackParts& parts)
      : context_(parts.context), state_(parts.state), movie_(parts.movie), ports_(parts.ports) {}

  // Play 32774 up to the common end; false when it stopped early (already playing, or the movie
  // could not be opened: reported, and the tool closes or stays stopped).
  bool Play() override;
  void TogglePause() override;
  // Stop 32776, the movie's own step: graph stopped at its start, released, slider gone.
  void Stop() override;
  // The user moved the slider: seek there; a paused movie stays paused, and in stand-by the
  // movie is never run again by the slider.
  void SliderMoved() override;

 private:
  RunContext& context_;
  ServedState& state_;
  DSFunction& movie_;
  PlaybackPorts ports_;
};

}  // namespace lumora
