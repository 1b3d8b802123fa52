#pragma once
// One operation table per kind of source data play shows (image list or folder, movie, and
// nothing for the camera, which plays by itself): what the playback commands do with it, so
// that Play, Pause, Stop and the slider read the same whatever the source is.
// In a serving turn on the window's thread.

#include "core/run_context.h"
#include "serving/served_state.h"
#include "serving/serving_ports.h"
#include "sources/movie/ds_function.h"
#include "view/child_placement.h"

namespace lumora {

// The ports data play's sources and commands use.
struct PlaybackPorts {
  StatusPanes& status;
  ViewSurface& surface;
  CloseRequestPort& close;
  MessagePort& messages;
  SliderPort& slider;
  VideoWindows& video_windows;
  WindowThread& window_thread;
};

// What data play's sources and commands are built from; all of it outlives them.
struct PlaybackParts {
  RunContext& context;
  ServedState& state;
  DSFunction& movie;
  PlaybackPorts ports;
  ChildPlacement& placement;
};

class PlayedSource {
 public:
  virtual ~PlayedSource() = default;
  // The source's part of Play 32774: true when playing; false when nothing started (already
  // playing, or the source could not be opened: reported where it failed).
  virtual bool Play() = 0;
  // Pause 32775, a toggle.
  virtual void TogglePause() = 0;
  // The source's part of Stop 32776.
  virtual void Stop() = 0;
  // The user moved the position slider.
  virtual void SliderMoved() = 0;
};

// A source with nothing to play (the camera): the commands do their common part only.
class NothingPlayed final : public PlayedSource {
 public:
  bool Play() override { return true; }
  void TogglePause() override {}
  void Stop() override {}
  void SliderMoved() override {}
};

}  // namespace lumora
