#pragma once
// What start-up works out and the rest of the run shares: who this instance is, the current
// parameter record, the settings, the command states and the host's event.
//
// Owner: the application object makes it and start-up fills it in; the main frame and the view
// get a reference to it, not to the application. From the main frame's creation on it is read
// and written on the main thread only (the listener thread gets its own copy of the record).
// The current record has one writer, ReplaceRecord: start-up, a host's hand-over and the
// stand-by settings all go through it.

#include <cstdint>
#include <string>

#include "core/app_settings.h"
#include "core/command_states.h"
#include "core/host_event.h"
#include "core/journal_settings.h"
#include "core/param_info.h"
#include "core/settings_store.h"

namespace lumora {

// Fixed once start-up has chosen the board.
struct RunIdentity {
  std::int32_t board = -1;
  std::string title;  // the window title, by which a second instance finds this one
  std::int32_t lang =
      0;  // "Lang": 0 Japanese; any other value English texts, 1 also the English set
  bool unit_mode = false;          // started with a unit number
  bool settings_complete = false;  // every setting was found at start-up
  bool yuy2_supported = false;     // the board library takes YUY2 pictures
  std::string program_directory;   // with its trailing '/'
};

class RunContext {
 public:
  RunContext(SettingsStore& store, HostEventPort& host_event_port)
      : store_(store), host_event_(host_event_port) {}
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const RunIdentity& identity() const { return identity_; }
  // Start-up only.
  void SetIdentity(RunIdentity identity);

  const ParamInfo& record() const { return record_; }
  void ReplaceRecord(const ParamInfo& record) { record_ = record; }

  // Loaded at start-up, saved once when the main frame goes.
  AppSettings& settings() { return settings_; }
  const AppSettings& settings() const { return settings_; }

  CommandStates& command_states() { return command_states_; }
  const CommandStates& command_states() const { return command_states_; }

  HostEvent& host_event() { return host_event_; }

  // The board's keys, once LoadSettingsFor has run.
  const SettingsKeys& keys() const { return keys_; }
  // The served-picture journal's place, read with the settings ($LUMORA2_JOURNAL wins).
  const JournalSettings& journal() const { return journal_; }

  // Reads the settings of `board` (see LoadSettings); the record read with them replaces the
  // current one. True when every value was present.
  bool LoadSettingsFor(std::int32_t board, bool keep_standby);
  // Writes the settings and the current record under the board's keys.
  void SaveSettings();

 private:
  SettingsStore& store_;
  SettingsKeys keys_;
  RunIdentity identity_;
  ParamInfo record_ = ParamInfo::Initial();
  AppSettings settings_;
  JournalSettings journal_;
  CommandStates command_states_;
  HostEvent host_event_;
};

}  // namespace lumora
