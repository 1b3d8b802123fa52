/*
 * Feeds board images from a movie that is paused at the start and moved on between signals. A
 * start opens the file, then sets up window, slider and status texts; a write sends the current
 * frame, and an advance steps, seeks or stays put. The movie object holds the position and the
 * frame, so journal notes, the reported position and saved captures are all read from it.
 */
#include "serving/served_movie.h"

#include <filesystem>

#include "core/command_transitions.h"
#include "core/text_convert.h"
#include "resources/string_table.h"
#include "serving/advance_rules.h"
#include "serving/slider_model.h"
#include "serving/status_texts.h"
#include "serving/view_mode.h"

namespace lumora {

int ServedMovie::Start() {
  RunContext& context = parts_.context;
  ServedState& state = parts_.state;
  DSFunction& movie = parts_.sources.movie;
  const ServingPorts& ports = parts_.ports;
  ServeSourceKind(context.settings(), SourceKind::kMovie);
  state.source_text = ToUtf8(FieldText(context.record().param_name));
  if (movie.Init() != 0)
    return StartFailed();
  const DSFunction::OpenOptions options{context.settings().video_sub_type,
                                        PositionUnits::kFramesWhenAvailable};
  if (movie.OpenFile(std::filesystem::path(state.source_text), options) != 0)
    return StartFailed();
  // The data play window holds the video and ignores the mouse; the movie stands on its first
  // frame and moves only when a task signal is served (or the slider is dragged).
  ports.data_play_window.Create();
  // A missing video window does not fail the start; only the attaching is left out.
  if (VideoWindowPort* window = ports.data_play_window.video_window())
    movie.AttachVideoWindow(*window);
  movie.Run();
  movie.Pause();
  ports.slider.CreateForMovie(VideoRect{}, movie.stop_position(),
                              SliderModel::FramesPerStepFor(movie.frame_format()));
  ports.status.SetStatusText(status_pane::kPicture,
                             PictureSizeText(movie.video_width(), movie.video_height()));
  ports.status.SetStatusText(status_pane::kPosition, MoviePositionText(0, movie.stop_position()));
  state.movie_open = true;
  ServedSourceShown(context.command_states());
  ports.surface.Redraw();
  return 0;
}

// Both failures in Start come before it creates a window or slider, so the ones destroyed here are
// left from earlier. Clearing source_text takes the path that did not open out of the state.
int ServedMovie::StartFailed() {
  const ServingPorts& ports = parts_.ports;
  parts_.sources.movie.Release();
  parts_.state.source_failed = true;
  if (ports.slider.exists())
    ports.slider.Destroy();
  if (ports.data_play_window.exists())
    ports.data_play_window.Destroy();
  parts_.state.source_text.clear();
  ports.surface.Redraw();
  return -1;
}

std::int32_t ServedMovie::Write(std::int32_t image_id) {
  const RunContext& context = parts_.context;
  return parts_.sources.movie.WriteFrameToBoard(image_id, context.record(),
                                                context.settings().compress_range);
}

bool ServedMovie::Advance(SignalAnswer& answer) {
  DSFunction& movie = parts_.sources.movie;
  // With no movie prepared (a failed start) there is nothing to move.
  if (!movie.opened() || InputFixed(parts_.context))
    return true;
  // In a mode that does not advance, the seek goes to the position the movie already has, so the
  // next signal gets the same frame.
  if (!CaptureModeAdvances(parts_.capture.capture_mode))
    movie.SeekTo(movie.GetPosition());
  else
    Step(answer);
  // Runs after a failed step or the end of the movie too, so the pane shows where the movie stands
  // whatever the answer says.
  parts_.ports.status.SetStatusText(status_pane::kPosition,
                                    MoviePositionText(movie.GetPosition(), movie.stop_position()));
  return answer.status == 0;
}

// A step result of -1 is a failure and 1 is the end of the movie; after anything else the answer
// stays as it came in, and Advance lets the signal go on.
void ServedMovie::Step(SignalAnswer& answer) {
  DSFunction& movie = parts_.sources.movie;
  const std::int32_t capture_mode = parts_.capture.capture_mode;
  const int stepped = movie.Step(parts_.capture.frame_step, capture_mode);
  if (stepped == -1) {
    answer.status = -1;
    answer.error = parts_.ports.board.GetIPLastError();
    return;
  }
  if (stepped != 1)
    return;
  // Loop mode 1 stops at the end: status 1 makes Advance return false. Loop mode 0 goes back to
  // the start and leaves the status at 0, so the signal is answered like one after an ordinary
  // step.
  switch (parts_.context.record().loop_mode) {
    case 1:
      movie.Pause();
      answer.status = 1;
      break;
    case 0:
      if (capture_mode == 1)
        movie.SeekTo(0);
      else
        movie.Rewind();
      movie.Pause();
      break;
    default:
      break;
  }
}

// Uses the same conditions, step and mode as Advance, so what is decoded ahead is what the next
// step asks for.
void ServedMovie::PrepareNext() {
  const std::int32_t capture_mode = parts_.capture.capture_mode;
  if (!InputFixed(parts_.context) && CaptureModeAdvances(capture_mode))
    parts_.sources.movie.PrepareStep(parts_.capture.frame_step, capture_mode);
}

ServedPicture ServedMovie::DescribeWrite(std::int32_t image_id, std::int32_t result) const {
  const DSFunction& movie = parts_.sources.movie;
  ServedPicture picture;
  picture.image_id = image_id;
  picture.result = result;
  // Without an open movie both fields stay unset, which keeps "no frame" apart from frame 0.
  if (movie.opened()) {
    picture.frame = movie.current_frame();
    picture.time_us = movie.current_frame_time_us();
  }
  return picture;
}

SourcePosition ServedMovie::Position() const {
  const DSFunction& movie = parts_.sources.movie;
  SourcePosition where;
  if (movie.opened()) {
    where.position = movie.GetPosition();
    where.last_position = movie.stop_position();
  }
  return where;
}

// Pads to at least four digits: 7 gives "DataPlay Capture0007.bmp", while 12345 keeps all five.
std::string DataPlayCaptureName(std::uint32_t number) {
  return FormatText("DataPlay Capture%04u.bmp", number);
}

std::string ServedMovie::CaptureName(std::uint32_t number) const {
  return DataPlayCaptureName(number);
}

bool ServedMovie::HasPicture() const {
  return parts_.sources.movie.opened();
}

int ServedMovie::SavePicture(const std::filesystem::path& path) {
  return parts_.sources.movie.SaveFrame(path);
}

}  // namespace lumora
