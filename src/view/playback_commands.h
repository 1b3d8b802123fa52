#pragma once
// The view's playback engine: Play, Pause, Stop, the two steps and the slider, through the
// operation table of the mode's source (played_source.h: the image list's ListPlayer, the
// movie's MoviePlayer), with the command states and status texts they share: the view's
// playback seam. In a serving turn.

#include <memory>

#include "view/list_player.h"
#include "view/list_timer.h"
#include "view/movie_player.h"
#include "view/view_seams.h"

namespace lumora {

class PlaybackCommands final : public PlaybackEngine {
 public:
  PlaybackCommands(const PlaybackParts& parts, std::unique_ptr<ListTimerPort> timer);
  ~PlaybackCommands() override;

  bool Play() override;
  bool Pause() override;
  bool Stop() override;
  bool StepForward() override;
  bool StepBack() override;
  void SliderMoved() override;
  int StartListPlayback() override { return list_.StartListPlayback(); }
  void StopListPlayback() override { list_.StopListPlayback(); }
  int ShowListFrame() override { return list_.ShowListFrame(); }
  void PrepareListFrame(std::int32_t index) override { list_.PrepareListFrame(index); }
  const ListPlayer& list_player() const { return list_; }

 private:
  // The table of the mode's source.
  PlayedSource& Played();
  // What every successful Play ends with.
  void CommonEnd();

  RunContext& context_;
  ServedState& state_;
  PlaybackPorts ports_;
  std::unique_ptr<ListTimerPort> timer_;
  ListPlayer list_;
  MoviePlayer movie_;
  NothingPlayed nothing_;
};

}  // namespace lumora
