// ServeTaskSignal: one task signal from the write to the answer.
#include "serving/standby_server.h"

namespace lumora {
namespace {

constexpr std::uint32_t kFailedBit = static_cast<std::uint32_t>(TaskSignalKind::kFailed);
constexpr std::uint32_t kArrivedBit = static_cast<std::uint32_t>(TaskSignalKind::kArrived);

}  // namespace

ServedSource& StandbyServer::Served() {
  const RunContext& context = parts_.context;
  if (context.settings().wakeup_mode != WakeupMode::kNone &&
      context.record().type == SourceType::kNone)
    return nothing_;
  switch (context.settings().mode) {
    case SourceKind::kImageListOrFolder:
      return list_;
    case SourceKind::kMovie:
      return movie_;
    case SourceKind::kCamera:
      return camera_;
  }
  return nothing_;
}

void StandbyServer::ServeTaskSignal(const TaskSignalEvent& event) {
  // Outside stand-by the listener still runs, but nobody answers.
  if (parts_.context.settings().wakeup_mode == WakeupMode::kNone)
    return;
  const auto kind = static_cast<std::uint32_t>(event.kind);
  if ((kind & kFailedBit) != 0)  // the reconnect asks the user: a dialog of the window's
    parts_.ports.window_thread.Run([this] { parts_.ports.board.Reconnect(); });
  if ((kind & kArrivedBit) == 0)
    return;
  const TaskSignalRecord& record = event.record;
  log_.Begin(event.arrived, record.task_id, record.image_id, record.request);
  const bool serves = record.request != 1 && !parts_.state.source_failed;
  SignalAnswer answer;
  if (record.request == 1)
    parts_.ports.close.PostCloseRequest();
  else if (serves)  // else no stand-by source is prepared: nothing to serve
    answer = ServeSource(record.image_id);
  parts_.ports.board.SignalRespons(record.task_id, answer.status, answer.error);
  NoteAnswer(answer);
  // Only now: a decoder woken before the answer could take its core from the answer.
  if (serves && !parts_.state.source_failed)
    Served().PrepareNext();
}

SignalAnswer StandbyServer::ServeSource(std::int32_t image_id) {
  ServedSource& source = Served();
  BoardLink& board = parts_.ports.board;
  SignalAnswer answer;
  const std::int32_t images = source.ImagesPerSignal();
  for (std::int32_t element = 0; element < images; ++element) {
    const std::int32_t id = element == 0 ? image_id : board.GetElementImgID(image_id, element);
    if (id <= 0) {
      board.ClearIPError();
      break;
    }
    if (element > 0)
      source.PrepareNext();  // what this element's advance reaches, decoded during its write
    const std::int32_t result = source.Write(id);
    NotePicture(id, result);
    if (result != 0) {
      answer.status = result;
      answer.error = board.GetIPLastError();
      if (answer.error == 0 && source.AnswersZeroForUnreportedFailure())
        answer.status = 0;
      continue;  // the next element image gets the same picture
    }
    answer.status = 0;
    if (!source.Advance(answer))
      break;
  }
  return answer;
}

}  // namespace lumora
