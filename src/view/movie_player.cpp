/*
 * Takes the chosen movie from a path to a running picture and back. Play initialises the source,
 * opens the file, attaches the video window, runs it and only then builds the slider and status
 * texts from what the opened movie reports. Stop gives the source and the slider back, so the next
 * Play starts from Init again. The pause flag and the command states live outside this class and
 * are shared with PlaybackCommands, which clears the flag after Stop.
 */
#include "view/movie_player.h"

#include "core/command_transitions.h"
#include "serving/slider_model.h"
#include "serving/status_texts.h"
#include "view/display_layout.h"

namespace lumora {
namespace {

// Turns a size into edges: x 10 with width 100 gives left 10 and right 110.
VideoRect ToVideoRect(const PixelRect& r) {
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace

bool MoviePlayer::Play() {
  CommandStates& states = context_.command_states();
  if (states.play == CommandState::kDisabledChecked)
    return false;  // already playing or paused
  MoviePlayStarting(states);
  const VideoRect slider_rect = ToVideoRect(SliderRect(ports_.surface.client_area()));
  if (movie_.Init() != 0) {
    movie_.Release();
    ports_.close.PostCloseRequest();
    return false;
  }
  const AppSettings& settings = context_.settings();
  const DSFunction::OpenOptions options{settings.video_sub_type,
                                        PositionUnits::kFramesWhenAvailable};
  const int opened = movie_.OpenFile(state_.source_text, options);
  // -1 asks the view to close, as a failed Init does, while 1 below keeps it open.
  if (opened == -1) {
    movie_.Release();
    ports_.close.PostCloseRequest();
    return false;
  }
  if (opened == 1) {  // cannot be played: stays stopped with the file chosen
    movie_.Release();
    MovieUnplayable(states);
    return false;
  }
  movie_.AttachVideoWindow(ports_.video_windows.movie_window());
  movie_.Run();
  // Has to follow OpenFile, since the range and the frames per step are read from the opened
  // movie.
  ports_.slider.CreateForMovie(slider_rect, movie_.stop_position(),
                               SliderModel::FramesPerStepFor(movie_.frame_format()));
  ports_.status.SetStatusText(status_pane::kPicture,
                              PictureSizeText(movie_.video_width(), movie_.video_height()));
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kDataPlay));
  ports_.status.SetStatusText(status_pane::kPosition,
                              MoviePositionText(movie_.GetPosition(), movie_.stop_position()));
  state_.movie_open = true;
  ports_.surface.Redraw();
  return true;
}

// The flag flips even when no movie is open; only the calls on the source depend on that.
void MoviePlayer::TogglePause() {
  if (!state_.paused) {
    if (movie_.opened())
      movie_.Pause();
  } else if (movie_.opened()) {
    movie_.Run();
  }
  state_.paused = !state_.paused;
  MoviePauseToggled(context_.command_states(), state_.paused);
}

void MoviePlayer::Stop() {
  if (!movie_.opened())
    return;
  movie_.Stop();  // stands on the start; the stop position is kept
  movie_.Release();
  if (ports_.slider.exists())
    ports_.slider.Destroy();
  state_.movie_open = false;
}

void MoviePlayer::SliderMoved() {
  ports_.slider.SetDragging(true);
  // Widened to 64 bits before multiplying, so a long movie cannot overflow: position 500 at 10
  // frames per step seeks to 5000.
  const std::int64_t target =
      std::int64_t{ports_.slider.position()} * ports_.slider.frames_per_step();
  if (movie_.opened()) {
    movie_.Pause();
    movie_.SeekTo(target);
  }
  if (!state_.paused && context_.settings().wakeup_mode == WakeupMode::kNone && movie_.opened())
    movie_.Run();
  ports_.slider.SetDragging(false);
}

}  // namespace lumora
