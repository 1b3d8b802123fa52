// What launch, send and the journal wait share with the status request: finding the tool
// that serves a board, and reading from its status whether it serves a record.
#pragma once

#include <cstdint>
#include <string>

#include "lumora2_host.h"

namespace lumora2_host {

// The status text of the tool that serves `board`: the window `window_title` when not null
// (with `check_title`, only when it serves `board`), else found by the board's titles, the
// plain "Lumora2" only when it serves `board`. `title` receives the window's title.
int QueryStatus(const char* window_title, std::int32_t board, bool check_title, int timeout_ms,
                std::string& text, std::string* title = nullptr);

enum class Serving {
  kServing,  // the status names the source and it did not fail
  kFailed,   // it names the source and says it failed: `error` is filled
  kOther,    // it names another source, or none
};
// What the status text says of the source `name` (UTF-8 as in the record).
Serving ReadServing(const std::string& status, const std::string& name, Lumora2SourceError* error,
                    std::int32_t* pid = nullptr);

// Copies UTF-8 text into a field, cut before a character that would not fit whole.
void CopyText(char* field, std::size_t size, const std::string& text);

}  // namespace lumora2_host
