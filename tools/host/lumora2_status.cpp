// lumora2_status: the host's side of the status request.
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host_internal.h"
#include "lumora2_host.h"
#include "platform/control_socket.h"

namespace {

namespace platform = lumora::platform;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// Whole milliseconds left until `deadline`, rounded down and never negative: 0.9 ms left gives 0,
// and so does a deadline already past. Callers can pass the result on as a time limit without
// checking its sign.
int MsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Takes the size from the array type, so each call for a Lumora2Status field uses that field's own
// length. A plain pointer does not match this template.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  lumora2_host::CopyText(field, N, text);
}

// The order is the search order of QueryStatus. For a given board the plain "Lumora2" comes last,
// because it does not tell the board and needs a look at the answer. For board -1 it comes first,
// then the sixteen BOARD titles, then the sixteen Unit titles.
std::vector<std::string> Candidates(int32_t board) {
  std::vector<std::string> titles;
  if (board >= 0) {
    const std::string n = std::to_string(board);
    titles = {"Lumora2 [BOARD#" + n + "]", "Lumora2 [Unit" + n + "]", "Lumora2"};
  } else {
    titles.push_back("Lumora2");
    for (int n = 0; n < 16; ++n)
      titles.push_back("Lumora2 [BOARD#" + std::to_string(n) + "]");
    for (int n = 0; n < 16; ++n)
      titles.push_back("Lumora2 [Unit" + std::to_string(n) + "]");
  }
  return titles;
}

// Whatever is not done, timed out or without a window counts as refused, including any value added
// to ControlResult later.
int Result(platform::ControlResult result) {
  switch (result) {
    case platform::ControlResult::kDone:
      return LUMORA2_OK;
    case platform::ControlResult::kTimedOut:
      return LUMORA2_TIMEOUT;
    case platform::ControlResult::kNoWindow:
      return LUMORA2_E_NO_WINDOW;
    default:
      return LUMORA2_E_REFUSED;
  }
}

// Parsing with exceptions off turns malformed text into a discarded value, which is not an object,
// so it counts as not serving. A missing "board" reads as -1, which no board from 0 up equals; the
// callers test board >= 0 first.
bool ServesBoard(const std::string& text, int32_t board) {
  const Json status = Json::parse(text, nullptr, false);
  return status.is_object() && status.value("board", -1) == board;
}

// Passes false for check_title: a caller who names a window gets that window's answer, whatever
// board it serves.
int Query(const char* window_title, int32_t board, int timeout_ms, std::string& text) {
  return lumora2_host::QueryStatus(window_title, board, false, timeout_ms, text);
}

// Reads `key` without throwing. A missing key, a null, a value of another type, or an `object`
// that is not a JSON object all give `fallback`, so one odd field does not spoil the rest of an
// answer.
template <typename T>
T Get(const Json& object, const char* key, T fallback) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null())
    return fallback;
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    return fallback;
  }
}

// The object `key` of `object`; an empty object when it is missing, null or not an object.
Json Member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : Json::object();
}

// The last line of `path` that is the journal line of `task_id` on `board`; false when none is.
bool FindJournalLine(const std::string& path, int32_t board, int32_t task_id, std::string& found) {
  // A file that cannot be opened yields no lines and so the result false, which lets the caller
  // try a journal that does not exist yet.
  std::ifstream in(path, std::ios::binary);
  bool any = false;
  std::string line;
  // Only whole lines: the writer may be in the middle of the last one.
  while (std::getline(in, line) && !in.eof()) {
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_object() && Get<int32_t>(json, "task_id", -1) == task_id &&
        Get<int32_t>(json, "board", -1) == board) {
      // Reading goes on after a match, so a later line of the same task replaces an earlier one.
      found = line;
      any = true;
    }
  }
  return any;
}

}  // namespace

namespace lumora2_host {

// Needs size >= 1. A cut that would fall inside a UTF-8 character moves back to that character's
// first byte: with size 16 and 14 ASCII bytes before a three-byte character, length starts at 15,
// finds a continuation byte there, and drops to 14. Text that fits is copied whole, since length
// then equals text.size().
void CopyText(char* field, std::size_t size, const std::string& text) {
  std::size_t length = std::min(text.size(), size - 1);
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// `found`, when given, receives the title that was asked, also when the answer was a timeout or a
// refusal. It stays unchanged when no candidate title has a window.
int QueryStatus(const char* window_title, std::int32_t board, bool check_title, int timeout_ms,
                std::string& text, std::string* found) {
  if (timeout_ms < 0 || board < -1)
    return LUMORA2_E_ARGUMENT;
  // One deadline for the whole search: time spent on one title is taken from the titles after it.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  if (window_title != nullptr) {
    // A named window is the only one asked; there is no fall-back to the board's usual titles.
    const int rc = Result(platform::QueryStatus(window_title, text, timeout_ms));
    if (rc == LUMORA2_OK && check_title && board >= 0 && !ServesBoard(text, board))
      return LUMORA2_E_NO_WINDOW;
    if (found != nullptr)
      *found = window_title;
    return rc;
  }
  for (const std::string& title : Candidates(board)) {
    const platform::ControlResult result = platform::QueryStatus(title, text, MsUntil(deadline));
    // Only a missing window moves the search on. A window that exists but times out or refuses
    // ends it, so a stalled tool is reported as such and not as absent.
    if (result == platform::ControlResult::kNoWindow)
      continue;
    if (found != nullptr)
      *found = title;
    if (result != platform::ControlResult::kDone)
      return Result(result);
    // "Lumora2" is the title of whichever board is the only one attached.
    if (board >= 0 && title == "Lumora2" && !ServesBoard(text, board))
      return LUMORA2_E_NO_WINDOW;
    return LUMORA2_OK;
  }
  return LUMORA2_E_NO_WINDOW;
}

// Clears `out` first, so an error that is missing or not an object leaves message 0 and empty
// texts, not those of an earlier call.
void ReadSourceError(const Json& error, Lumora2SourceError& out) {
  out = Lumora2SourceError{};
  if (!error.is_object())
    return;
  out.message = Get<int32_t>(error, "message", 0);
  CopyText(out.text, sizeof out.text, Get<std::string>(error, "text", ""));
  CopyText(out.text_en, sizeof out.text_en, Get<std::string>(error, "text_en", ""));
}

// Tells whether the status in `text` is about the source `name`. With name "3", a running camera
// counts as serving under any device name, a failed source named "3" gives kFailed, and a failed
// source named "4" gives kOther. `pid` is filled before the source is looked at, so it is set even
// for kOther if the text is a JSON object.
Serving ReadServing(const std::string& text, const std::string& name, Lumora2SourceError* error,
                    std::int32_t* pid) {
  const Json status = Json::parse(text, nullptr, false);
  if (!status.is_object())
    return Serving::kOther;
  if (pid != nullptr)
    *pid = Get<int32_t>(status, "pid", 0);
  const auto source = status.find("source");
  if (source == status.end() || !source->is_object())
    return Serving::kOther;
  const bool failed = Get<bool>(*source, "failed", false);
  // A camera is named by its device once it runs, and by the record's digit when it failed.
  const bool named = Get<std::string>(*source, "name", "") == name ||
                     (!failed && Get<std::string>(*source, "type", "") == "camera");
  if (!named)
    return Serving::kOther;
  if (!failed)
    return Serving::kServing;
  // The result is kFailed with or without `error`; a null pointer only skips the details.
  if (error != nullptr) {
    const auto found = source->find("error");
    ReadSourceError(found != source->end() ? *found : Json(), *error);
  }
  return Serving::kFailed;
}

}  // namespace lumora2_host

extern "C" {

// Asks for the status once to learn the journal's path, then polls the files at that path until
// the line appears or the time is up.
int lumora2_journal_wait(int32_t board, int32_t task_id, int timeout_ms, char* out, size_t size) {
  if (out == nullptr || size == 0 || board < 0 || timeout_ms < 0)
    return LUMORA2_E_ARGUMENT;
  out[0] = '\0';
  // Set before the status request, so the time that request takes counts against timeout_ms.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string text;
  const int rc = Query(nullptr, board, timeout_ms, text);
  if (rc != LUMORA2_OK)
    return rc;
  const Json status = Json::parse(text, nullptr, false);
  const std::string journal = status.is_object() ? Get<std::string>(status, "journal", "") : "";
  if (journal.empty())
    return LUMORA2_E_REFUSED;
  for (;;) {
    std::string line;
    // The current file is read before the ".1" file. A journal moved aside between the two reads
    // is then still found in the second one.
    if (FindJournalLine(journal, board, task_id, line) ||
        FindJournalLine(journal + ".1", board, task_id, line)) {
      // The terminator needs a byte too: size 100 takes a line of at most 99 bytes.
      if (line.size() >= size)
        return LUMORA2_E_ARGUMENT;
      std::memcpy(out, line.c_str(), line.size() + 1);
      return LUMORA2_OK;
    }
    // Tested after the search, so even timeout_ms 0 looks through the files once.
    if (Clock::now() >= deadline)
      return LUMORA2_TIMEOUT;
    // The added millisecond makes up for MsUntil rounding down: with 0.4 ms left it sleeps 1 ms
    // and not 0, which would spin until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, MsUntil(deadline) + 1)));
  }
}

int lumora2_status_json(const char* window_title, int32_t board, int timeout_ms, char* out,
                        size_t size) {
  if (out == nullptr || size == 0)
    return LUMORA2_E_ARGUMENT;
  // From here on a failure leaves an empty string in `out`, also when the answer does not fit.
  out[0] = '\0';
  std::string text;
  const int rc = Query(window_title, board, timeout_ms, text);
  if (rc != LUMORA2_OK)
    return rc;
  if (text.size() >= size)
    return LUMORA2_E_ARGUMENT;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return LUMORA2_OK;
}

int lumora2_status(const char* window_title, int32_t board, int timeout_ms, Lumora2Status* status) {
  if (status == nullptr)
    return LUMORA2_E_ARGUMENT;
  *status = Lumora2Status{};
  std::string text;
  const int rc = Query(window_title, board, timeout_ms, text);
  if (rc != LUMORA2_OK)
    return rc;
  const Json json = Json::parse(text, nullptr, false);
  // An answer that is not a JSON object is treated like a tool that does not answer status
  // requests.
  if (!json.is_object())
    return LUMORA2_E_REFUSED;
  status->board = Get<int32_t>(json, "board", -1);
  CopyText(status->title, Get<std::string>(json, "title", ""));
  CopyText(status->mode, Get<std::string>(json, "mode", ""));
  status->wakeup_mode = Get<int32_t>(json, "wakeup_mode", 0);
  const Json source = Member(json, "source");
  CopyText(status->source_type, Get<std::string>(source, "type", ""));
  CopyText(status->source, Get<std::string>(source, "name", ""));
  status->source_failed = Get<bool>(source, "failed", false) ? 1 : 0;
  if (status->source_failed)
    lumora2_host::ReadSourceError(Member(source, "error"), status->source_error);
  const Json position = Member(json, "position");
  // The presence of "current" decides, not its value, because 0 is a valid position. Member gives
  // an empty object when there is no "position", so the test then fails quietly.
  if (position.contains("current")) {
    status->has_position = 1;
    status->position = Get<int64_t>(position, "current", 0);
    status->last_position = Get<int64_t>(position, "last", 0);
  }
  CopyText(status->picture, Get<std::string>(position, "picture", ""));
  const Json capture = Member(json, "capture");
  status->capture_mode = Get<int32_t>(capture, "capture_mode", 0);
  status->frame_step = Get<int32_t>(capture, "frame_step", 1);
  status->input_fixed = Get<bool>(capture, "input_fixed", false) ? 1 : 0;
  status->answered = Get<uint64_t>(json, "answered", 0);
  status->answers_per_second = Get<double>(json, "answers_per_second", 0.0);
  const auto last = json.find("last_answer");
  // has_last_answer tells "no answer yet" from an answer whose fields are all 0.
  if (last != json.end() && last->is_object()) {
    status->has_last_answer = 1;
    status->last_task_id = Get<int32_t>(*last, "task_id", 0);
    status->last_status = Get<int32_t>(*last, "status", 0);
    status->last_error = Get<int32_t>(*last, "error", 0);
  }
  CopyText(status->journal, Get<std::string>(json, "journal", ""));
  status->pid = Get<int32_t>(json, "pid", 0);
  status->journal_lost = Get<uint64_t>(json, "journal_lost", 0);
  return LUMORA2_OK;
}

}  // extern "C"
