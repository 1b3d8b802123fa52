#pragma once
// The live status of a running tool, as `lumora2-host status` shows it: what it serves, where
// the source stands, the capture settings, how many signals it answered and how fast, the last
// answer and the journal. Read by the thread that serves, between signals, so it sees a whole
// state.

#include <cstdint>
#include <optional>
#include <string>

#include "serving/served_log.h"
#include "serving/served_source.h"
#include "serving/serving_parts.h"

namespace lumora {

struct ServingStatus {
  std::int32_t board = -1;
  std::string title;
  std::string mode;  // "movie", "list" or "camera" (the stored source kind)
  std::int32_t wakeup_mode = 0;
  std::string source_type;  // "camera", "movie", "list", "folder" or "none"
  std::string source;       // the path or the camera's name; empty when nothing is open
  // Stand-by: the record's source did not start (its message was shown); `source` then names
  // what the record asked for.
  bool source_failed = false;
  // What the next task signal is served: the list's index and last index and that picture, the
  // movie's frame and last frame (position and stop position in 100-ns units without a frame
  // rate), or the newest capture's sequence number.
  std::optional<std::int64_t> position;
  std::optional<std::int64_t> last_position;
  std::string picture;
  std::int32_t capture_mode = 0;
  std::int32_t frame_step = 1;
  bool input_fixed = false;
  std::uint64_t answered = 0;
  double answers_per_second = 0.0;
  std::optional<LastAnswer> last_answer;
  std::string journal;             // empty: no journal
  std::uint64_t journal_lost = 0;  // records the journal could not keep
};

// The source as the journal and the status name it: "camera", "movie", "list", "folder" or
// "none", taken from the record in stand-by and from the mode otherwise.
std::string ServedSourceType(const RunContext& context, const ServedState& state);

// What `source`, the table of the kind being served, and the rest of the parts say now.
ServingStatus DescribeServing(const ServingParts& parts, const ServedSource& source,
                              const ServedLog& log);
// One JSON object (UTF-8), what the status request answers.
std::string ServingStatusJson(const ServingStatus& status);

}  // namespace lumora
