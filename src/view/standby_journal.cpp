// What the stand-by service leaves behind of each answer: the pictures it wrote, for the
// journal, and the tally the status request reports. Kept apart from the serve path, which
// only calls in here.
#include <cstdio>

#include "sources/pictures/image_list_file.h"
#include "view/serving_status.h"
#include "view/standby_server.h"

namespace lumora {

ServedLog StandbyServer::MakeServedLog(ViewParts parts) {
  const JournalSettings& settings = parts.context.journal();
  std::unique_ptr<ServedJournal> journal;
  if (!settings.path.empty())
    journal = std::make_unique<ServedJournal>(settings.path, settings.max_bytes);
  StatusPanes& status = parts.ports.status;
  // Pane 0 for the window, standard error for a run without one (and for the service's log).
  return ServedLog(std::move(journal), [&status](const std::string& text) {
    status.SetStatusText(status_pane::kMessage, text);
    std::fprintf(stderr, "lumora2: %s\n", text.c_str());
  });
}

void StandbyServer::NoteListPicture(std::int32_t image_id, std::int32_t result) {
  if (!log_.journaling())
    return;
  const ViewState& state = parts_.state;
  ServedPicture picture;
  picture.image_id = image_id;
  picture.result = result;
  picture.list_index = state.list_index;
  if (state.list_index >= 0 && state.list_index < state.list.count)
    picture.file =
        MapListPath(state.list.entries[static_cast<std::size_t>(state.list_index)]).string();
  log_.Picture(std::move(picture));
}

void StandbyServer::NoteMoviePicture(std::int32_t image_id, std::int32_t result) {
  if (!log_.journaling())
    return;
  const DSFunction& movie = parts_.sources.movie;
  ServedPicture picture;
  picture.image_id = image_id;
  picture.result = result;
  if (movie.opened()) {
    picture.frame = movie.current_frame();
    picture.time_us = movie.current_frame_time_us();
  }
  log_.Picture(std::move(picture));
}

void StandbyServer::NoteCameraPicture(std::int32_t image_id, std::int32_t result) {
  if (!log_.journaling())
    return;
  ServedPicture picture;
  picture.image_id = image_id;
  picture.result = result;
  if (parts_.sources.camera.connected())
    picture.sequence = parts_.sources.camera.taken_sequence();
  log_.Picture(std::move(picture));
}

void StandbyServer::NoteAnswer(const Answer& answer) {
  if (!log_.journaling()) {
    log_.Answered(0, {}, {}, answer.status, answer.error);
    return;
  }
  const RunContext& context = parts_.context;
  log_.Answered(context.identity().board, ServedSourceType(context, parts_.state),
                parts_.state.source_text, answer.status, answer.error);
}

std::string StandbyServer::DescribeServing() {
  return ServingStatusJson(lumora::DescribeServing(parts_, log_));
}

}  // namespace lumora
