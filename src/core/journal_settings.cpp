/*
 * Takes the journal's path from the run's value or else from the store, and its size from the
 * store alone.
 */
#include "core/journal_settings.h"

#include <algorithm>

#include "core/text_convert.h"

namespace lumora {

JournalSettings ReadJournalSettings(const SettingsStore& store, const SettingsKeys& keys,
                                    const char* run_path) {
  JournalSettings journal;
  if (run_path != nullptr && *run_path != '\0') {
    journal.path = run_path;
  } else {
    TextField stored{};
    if (store.ReadString(store.settings_root(), keys.board_key, "Journal", stored))
      journal.path = ToUtf8(FieldText(stored));
  }
  const auto size = store.ReadNumber(store.settings_root(), keys.board_key, "JournalMaxSize");
  if (size.has_value()) {
    // Read as unsigned: a stored 3000000000 comes back from ReadNumber as a negative number and
    // regains its value here.
    const auto bytes = static_cast<std::uint64_t>(static_cast<std::uint32_t>(*size));
    journal.max_bytes = std::max(bytes, kMinJournalMaxBytes);
  }
  return journal;
}

}  // namespace lumora
