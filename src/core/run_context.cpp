/*
 * Loads and saves one board's settings together with the current record; saving uses the keys
 * chosen by the last load.
 */
#include "core/run_context.h"

#include <cstdlib>
#include <utility>

namespace lumora {

void RunContext::SetIdentity(RunIdentity identity) {
  identity_ = std::move(identity);
}

bool RunContext::LoadSettingsFor(std::int32_t board, bool keep_standby) {
  keys_ = SettingsKeys::ForBoard(board);
  ParamInfo record = record_;
  const bool complete = LoadSettings(store_, keys_, keep_standby, settings_, record);
  journal_ = ReadJournalSettings(store_, keys_, std::getenv("LUMORA2_JOURNAL"));
  ReplaceRecord(record);
  return complete;
}

void RunContext::SaveSettings() {
  // Qualified, because the member of the same name hides the free function.
  lumora::SaveSettings(store_, keys_, settings_, record_);
}

}  // namespace lumora
