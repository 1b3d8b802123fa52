// ServeTaskSignal: one task signal from the write to the answer.
#include <algorithm>
#include <optional>

#include "view/list_frame_writer.h"
#include "view/standby_server.h"
#include "view/status_texts.h"

namespace lumora {
namespace {

constexpr std::uint32_t kFailedBit = static_cast<std::uint32_t>(TaskSignalKind::kFailed);
constexpr std::uint32_t kArrivedBit = static_cast<std::uint32_t>(TaskSignalKind::kArrived);
constexpr std::int32_t kElementsPerImage = 4;  // the image itself and up to three elements

bool Advances(std::int32_t capture_mode) {
  return capture_mode == 0 || capture_mode == 1;
}

// Where an advance from `index` goes: `frame_step` further, at most to the last picture; from
// the last one back to the first (`loop_mode` 0), nowhere (1: the source stops there) or
// nowhere else (any other: the last picture again).
std::optional<std::int32_t> AdvancedIndex(std::int32_t index, std::int32_t count,
                                          std::int32_t frame_step, std::int32_t loop_mode) {
  const std::int32_t last = count - 1;
  if (index != last)
    return std::min(index + frame_step, last);
  switch (loop_mode) {
    case 0:
      return 0;
    case 1:
      return std::nullopt;
    default:
      return last;
  }
}

}  // namespace

bool StandbyServer::InputFixed() const {
  const CommandState fix = parts_.context.command_states().input_fix;
  return fix == CommandState::kEnabledChecked || fix == CommandState::kDisabledChecked;
}

void StandbyServer::ServeTaskSignal(const TaskSignalEvent& event) {
  RunContext& context = parts_.context;
  // Outside stand-by the listener still runs, but nobody answers.
  if (context.settings().wakeup_mode == WakeupMode::kNone)
    return;
  const auto kind = static_cast<std::uint32_t>(event.kind);
  if ((kind & kFailedBit) != 0)
    parts_.ports.board.Reconnect();
  if ((kind & kArrivedBit) == 0)
    return;
  const TaskSignalRecord& record = event.record;
  log_.Begin(event.arrived, record.task_id, record.image_id, record.request);
  Answer answer;
  if (record.request == 1)
    parts_.ports.close.PostCloseRequest();
  else if (!parts_.state.source_failed)  // else no stand-by source is prepared: nothing to serve
    answer = ServeSource(record.image_id);
  parts_.ports.board.SignalRespons(record.task_id, answer.status, answer.error);
  NoteAnswer(answer);
  // Only now: a decoder woken before the answer could take its core from the answer.
  if (record.request != 1 && !parts_.state.source_failed)
    PrepareNextSignal();
}

void StandbyServer::PrepareNextSignal() {
  switch (parts_.context.settings().mode) {
    case SourceKind::kImageListOrFolder:
      PrepareNextListFrame();
      break;
    case SourceKind::kMovie:
      PrepareNextMovieFrame();
      break;
    case SourceKind::kCamera:
      break;  // a camera's next frame is whatever it delivers then
  }
}

StandbyServer::Answer StandbyServer::ServeSource(std::int32_t image_id) {
  switch (parts_.context.settings().mode) {
    case SourceKind::kCamera:
      return ServeCamera(image_id);
    case SourceKind::kImageListOrFolder:
      return ServeList(image_id);
    case SourceKind::kMovie:
      return ServeMovie(image_id);
  }
  return {};
}

StandbyServer::Answer StandbyServer::ServeCamera(std::int32_t image_id) {
  Answer answer;
  answer.status =
      writer_ != nullptr ? parts_.sources.camera.WriteFrameToBoard(*writer_, image_id) : -1;
  NoteCameraPicture(image_id, answer.status);
  if (answer.status != 0)
    answer.error = parts_.ports.board.GetIPLastError();
  return answer;
}

StandbyServer::Answer StandbyServer::ServeList(std::int32_t image_id) {
  Answer answer;
  ViewState& state = parts_.state;
  BoardLink& board = parts_.ports.board;
  if (!state.list_shown)
    return answer;
  // Each element image gets its own picture, one step further than the previous one.
  for (std::int32_t element = 0; element < kElementsPerImage; ++element) {
    const std::int32_t id = element == 0 ? image_id : board.GetElementImgID(image_id, element);
    if (id <= 0) {
      board.ClearIPError();
      break;
    }
    if (element > 0)
      PrepareNextListFrame();  // what this element's advance reaches, decoded during its write
    answer.status = state.frame_bitmap ? WriteListFrame(board, *state.frame_bitmap, id) : -1;
    NoteListPicture(id, answer.status);
    if (answer.status != 0) {
      answer.error = board.GetIPLastError();
      continue;
    }
    if (!AdvanceList(answer))
      break;
  }
  return answer;
}

bool StandbyServer::AdvanceList(Answer& answer) {
  ViewState& state = parts_.state;
  if (!ListAdvances())
    return true;
  const std::optional<std::int32_t> next =
      AdvancedIndex(state.list_index, state.list.count, parts_.capture.frame_step,
                    parts_.context.record().loop_mode);
  if (!next) {
    answer.status = 1;
    return false;
  }
  state.list_index = *next;
  if (parts_.playback.ShowListFrame() != 0 && !state.list_shown)
    return false;  // the list is gone (the tool is closing): nothing more to write
  return true;
}

bool StandbyServer::ListAdvances() const {
  return !InputFixed() && Advances(parts_.capture.capture_mode);
}

void StandbyServer::PrepareNextListFrame() {
  const ViewState& state = parts_.state;
  if (!state.list_shown || !ListAdvances())
    return;
  const std::optional<std::int32_t> next =
      AdvancedIndex(state.list_index, state.list.count, parts_.capture.frame_step,
                    parts_.context.record().loop_mode);
  if (next)
    parts_.playback.PrepareListFrame(*next);
}

StandbyServer::Answer StandbyServer::ServeMovie(std::int32_t image_id) {
  Answer answer;
  RunContext& context = parts_.context;
  DSFunction& movie = parts_.sources.movie;
  BoardLink& board = parts_.ports.board;
  answer.status =
      movie.WriteFrameToBoard(image_id, context.record(), context.settings().compress_range);
  NoteMoviePicture(image_id, answer.status);
  if (answer.status != 0) {
    answer.error = board.GetIPLastError();
    if (answer.error == 0)
      answer.status = 0;
    return answer;
  }
  // With no movie prepared (a failed start) there is nothing to move.
  if (!movie.opened() || InputFixed())
    return answer;
  const std::int32_t capture_mode = parts_.capture.capture_mode;
  if (!Advances(capture_mode)) {
    movie.SeekTo(movie.GetPosition());
  } else {
    const int stepped = movie.Step(parts_.capture.frame_step, capture_mode);
    if (stepped == -1) {
      answer.status = -1;
      answer.error = board.GetIPLastError();
    } else if (stepped == 1) {
      switch (context.record().loop_mode) {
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
  }
  parts_.ports.status.SetStatusText(status_pane::kPosition,
                                    MoviePositionText(movie.GetPosition(), movie.stop_position()));
  return answer;
}

void StandbyServer::PrepareNextMovieFrame() {
  DSFunction& movie = parts_.sources.movie;
  const std::int32_t capture_mode = parts_.capture.capture_mode;
  if (!InputFixed() && Advances(capture_mode))
    movie.PrepareStep(parts_.capture.frame_step, capture_mode);
}

}  // namespace lumora
