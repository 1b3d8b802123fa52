#pragma once
// Where the served-picture journal goes and how large it may grow: the board's "Journal" (a
// path; empty or missing = no journal) and "JournalMaxSize" (bytes), overridden for one run by
// $LUMORA2_JOURNAL. Read once with the other settings and never written back: the journal is
// switched on by whoever sets it up, not by the tool.

#include <cstdint>
#include <string>

#include "core/app_settings.h"
#include "core/settings_store.h"

namespace lumora {

inline constexpr std::uint64_t kDefaultJournalMaxBytes = std::uint64_t{64} << 20;
// Smaller sizes would rotate on nearly every line.
inline constexpr std::uint64_t kMinJournalMaxBytes = 4096;

struct JournalSettings {
  std::string path;  // UTF-8; empty: no journal
  std::uint64_t max_bytes = kDefaultJournalMaxBytes;

  bool operator==(const JournalSettings&) const = default;
};

// `run_path` is $LUMORA2_JOURNAL (null when unset); a non-empty one wins over the stored path.
// A stored size below kMinJournalMaxBytes (or not a positive number) counts as that minimum.
JournalSettings ReadJournalSettings(const SettingsStore& store, const SettingsKeys& keys,
                                    const char* run_path);

}  // namespace lumora
