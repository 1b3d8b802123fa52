#pragma once
// The image list engine: reading the list at Play, the periodic timer that shows one picture
// per tick, the picture on show with its counter and name, pause, the step commands and the
// slider's jumps. ShowListFrame is also how stand-by shows a list or folder picture.
//
// Threads: main thread only, ticks included (see list_timer.h); the next picture is decoded
// ahead by the prefetcher's own worker. The list, `list_index`, `list_shown` and `frame_bitmap`
// live in ServedState; in data play this engine is their only writer, in stand-by the stand-by
// service fills the list and moves `list_index`.

#include <chrono>
#include <cstdint>

#include "sources/common/frame_recycler.h"
#include "sources/pictures/picture_prefetcher.h"
#include "view/list_timer.h"
#include "view/played_source.h"
#include "view/view_seams.h"

namespace lumora {

class ListPlayer final : public PlayedSource {
 public:
  // The shortest period: 20 pictures a second.
  static constexpr std::chrono::milliseconds kMinPeriod{50};

  // `commands` are the playback commands this player belongs to: a picture that cannot be read
  // runs their Stop or Pause. The timer's ticks call ShowListFrame.
  ListPlayer(const PlaybackParts& parts, PlaybackEngine& commands, ListTimerPort& timer);
  ListPlayer(const ListPlayer&) = delete;
  ListPlayer& operator=(const ListPlayer&) = delete;

  // The list's speed, at least kMinPeriod.
  static std::chrono::milliseconds PeriodFor(std::int32_t speed_ms);

  // Reads the list file `source_text`, creates the slider and starts the timer; the first
  // picture comes with the first tick. 0 playing, -1 the list could not be read (reported).
  int StartListPlayback();
  // Cancels the timer, removes the slider, frees the list and the picture; the step commands are
  // disabled.
  void StopListPlayback();
  // Shows picture `list_index` (while playing then moves on to the next). 0 shown, or nothing
  // to show past the end; -1 the picture could not be read (reported; playback paused, or in
  // user stand-by everything stopped and the tool closing).
  int ShowListFrame();
  // Decodes picture `index` ahead, for the ShowListFrame that will show it next (playing, the
  // next tick's is prepared here; in stand-by the service names the one its next advance
  // reaches). Nothing for an index outside the list.
  void PrepareListFrame(std::int32_t index);

  // How the pictures shown so far came: prepared ahead and swapped in, or decoded on the spot
  // (none was prepared, another one was, or it failed ahead).
  struct PictureCounts {
    std::int64_t prepared = 0;
    std::int64_t decoded = 0;
  };
  const PictureCounts& picture_counts() const { return counts_; }

  // Data play's table: Play reads the list and starts the timer (the screen capture is disabled
  // and the mode pane says data play); Stop stops it and enables the list's editing.
  bool Play() override;
  void Stop() override;
  // Pause 32775 for an image list, a toggle.
  void TogglePause() override;
  // 32811 and 32812; the command states allow them only while paused.
  void StepForward();
  void StepBack();
  // The user moved the slider: while paused the picture is shown at once, while playing it
  // comes with the next tick.
  void SliderMoved() override;

 private:
  std::chrono::milliseconds Period() const { return PeriodFor(state_.list.speed_ms); }
  // Reports a picture that could not be read (on the window's thread) and returns -1.
  int FailToRead(const std::string& entry);
  int ReportReadFailure(const std::string& entry);
  // Picture `index` at `path`: the one prepared when it is that, else decoded now.
  std::optional<FrameBitmap> TakeOrDecode(std::int32_t index, const std::filesystem::path& path);

  RunContext& context_;
  ServedState& state_;
  PlaybackPorts ports_;
  ChildPlacement& placement_;
  PlaybackEngine& commands_;
  ListTimerPort& timer_;
  PictureCounts counts_;
  FrameRecycler frames_;
  PicturePrefetcher prefetcher_{frames_};
};

}  // namespace lumora
