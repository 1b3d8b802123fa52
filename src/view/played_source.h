#pragma once
// One operation table per kind of source data play shows (image list or folder, movie, and
// nothing for the camera, which plays by itself): what the playback commands do with it, so
// that Play, Pause, Stop and the slider read the same whatever the source is.
// In a serving turn on the window's thread.

namespace lumora {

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
