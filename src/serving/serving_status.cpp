/*
 * Collects what is served at one moment into a ServingStatus and prints that as one JSON object.
 * DescribeServing joins the run context, the served state, the source's own position and the log's
 * tally; ServingStatusJson works from the resulting struct alone. ServedSourceType also names the
 * source for journaled answers, so journal and status use the same words.
 */
#include "serving/serving_status.h"

#include <nlohmann/json.hpp>

#include "core/text_convert.h"
#include "serving/advance_rules.h"

namespace lumora {
namespace {

const char* ModeName(SourceKind mode) {
  switch (mode) {
    case SourceKind::kMovie:
      return "movie";
    case SourceKind::kImageListOrFolder:
      return "list";
    case SourceKind::kCamera:
      return "camera";
  }
  // Reached only by a value outside the three kinds.
  return "movie";
}

bool InStandby(const RunContext& context) {
  return context.settings().wakeup_mode != WakeupMode::kNone;
}

}  // namespace

std::string ServedSourceType(const RunContext& context, const ServedState& state) {
  // In stand-by the record decides, whether or not its source started; a failure is told
  // separately by DescribeServing.
  if (InStandby(context)) {
    switch (context.record().type) {
      case SourceType::kCamera:
        return "camera";
      case SourceType::kMovie:
        return "movie";
      case SourceType::kImageList:
        return "list";
      case SourceType::kFolder:
        return "folder";
      case SourceType::kNone:
        return "none";
    }
    return "none";
  }
  // Outside stand-by one of these flags must be set. The mode has a single kind for lists and
  // folders, so a folder reads "list" here but "folder" in stand-by.
  if (state.movie_open || state.list_shown || state.camera_connected)
    return ModeName(context.settings().mode);
  return "none";
}

ServingStatus DescribeServing(const ServingParts& parts, const ServedSource& source,
                              const ServedLog& log) {
  const RunContext& context = parts.context;
  const ServedState& state = parts.state;
  ServingStatus status;
  status.board = context.identity().board;
  status.title = context.identity().title;
  status.mode = ModeName(context.settings().mode);
  status.wakeup_mode = static_cast<std::int32_t>(context.settings().wakeup_mode);
  status.source_type = ServedSourceType(context, state);
  // With type "none" any text left in source_text is not reported.
  status.source = status.source_type == "none" ? std::string() : state.source_text;
  // After a failed start the name comes from the record, converted to UTF-8 for the JSON.
  if (InStandby(context) && state.source_failed && status.source_type != "none") {
    status.source_failed = true;
    status.source = ToUtf8(FieldText(context.record().param_name));
  }
  const SourcePosition where = source.Position();
  status.position = where.position;
  status.last_position = where.last_position;
  status.picture = where.picture;
  status.capture_mode = parts.capture.capture_mode;
  status.frame_step = parts.capture.frame_step;
  status.input_fixed = InputFixed(context);
  status.answered = log.answered();
  status.answers_per_second = log.AnswersPerSecond(ServedLog::Clock::now());
  status.last_answer = log.last_answer();
  status.journal = log.journal_path();
  status.journal_lost = log.journal_lost();
  return status;
}

std::string ServingStatusJson(const ServingStatus& status) {
  nlohmann::ordered_json out;
  out["board"] = status.board;
  out["title"] = status.title;
  out["mode"] = status.mode;
  out["wakeup_mode"] = status.wakeup_mode;
  out["source"] = {
      {"type", status.source_type}, {"name", status.source}, {"failed", status.source_failed}};
  // Like the last answer: null when there is none.
  nlohmann::ordered_json position = nullptr;
  // "last" and "picture" appear only beside a position: position 4 with last 9 and no picture
  // gives {"current":4,"last":9}, while no position gives null whatever the others hold.
  if (status.position) {
    position = {{"current", *status.position}};
    if (status.last_position)
      position["last"] = *status.last_position;
    if (!status.picture.empty())
      position["picture"] = status.picture;
  }
  out["position"] = std::move(position);
  out["capture"] = {{"capture_mode", status.capture_mode},
                    {"frame_step", status.frame_step},
                    {"input_fixed", status.input_fixed}};
  out["answered"] = status.answered;
  out["answers_per_second"] = status.answers_per_second;
  if (status.last_answer) {
    out["last_answer"] = {{"task_id", status.last_answer->task_id},
                          {"status", status.last_answer->status},
                          {"error", status.last_answer->error}};
  } else {
    out["last_answer"] = nullptr;
  }
  out["journal"] = status.journal;
  out["journal_lost"] = status.journal_lost;
  // Indent -1 keeps the output on one line. Bytes that are not valid UTF-8, say in a path, become
  // U+FFFD; the default handler would throw instead.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace lumora
