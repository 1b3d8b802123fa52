// What the stand-by service leaves behind of each answer: the pictures it wrote, for the
// journal, and the tally the status request reports. Kept apart from the serve path, which
// only calls in here.
#include <cstdio>

#include "serving/serving_status.h"
#include "serving/standby_server.h"

namespace lumora {

ServedLog StandbyServer::MakeServedLog(const ServingParts& parts) {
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

void StandbyServer::NotePicture(std::int32_t image_id, std::int32_t result) {
  if (log_.journaling())
    log_.Picture(Served().DescribeWrite(image_id, result));
}

void StandbyServer::NoteAnswer(const SignalAnswer& answer) {
  if (!log_.journaling()) {
    log_.Answered(0, {}, {}, answer.status, answer.error);
    return;
  }
  const RunContext& context = parts_.context;
  log_.Answered(context.identity().board, ServedSourceType(context, parts_.state),
                parts_.state.source_text, answer.status, answer.error);
}

std::string StandbyServer::DescribeServing() {
  return ServingStatusJson(lumora::DescribeServing(parts_, Served(), log_));
}

}  // namespace lumora
