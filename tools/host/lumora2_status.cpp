// lumora2_status: the host's side of the status request.
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lumora2_host.h"
#include "platform/control_socket.h"

namespace {

namespace platform = lumora::platform;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

int MsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Copies UTF-8 text into a field, cut before a character that would not fit whole.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::size_t length = std::min(text.size(), N - 1);
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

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

// The status text of the tool that serves `board`.
int Query(const char* window_title, int32_t board, int timeout_ms, std::string& text) {
  if (timeout_ms < 0 || board < -1)
    return LUMORA2_E_ARGUMENT;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  if (window_title != nullptr)
    return Result(platform::QueryStatus(window_title, text, timeout_ms));
  for (const std::string& title : Candidates(board)) {
    const platform::ControlResult result = platform::QueryStatus(title, text, MsUntil(deadline));
    if (result == platform::ControlResult::kNoWindow)
      continue;
    if (result != platform::ControlResult::kDone)
      return Result(result);
    // "Lumora2" is the title of whichever board is the only one attached.
    const Json status = Json::parse(text, nullptr, false);
    if (board >= 0 && title == "Lumora2" &&
        (status.is_discarded() || status.value("board", -1) != board))
      return LUMORA2_E_NO_WINDOW;
    return LUMORA2_OK;
  }
  return LUMORA2_E_NO_WINDOW;
}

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

}  // namespace

extern "C" {

int lumora2_status_json(const char* window_title, int32_t board, int timeout_ms, char* out,
                        size_t size) {
  if (out == nullptr || size == 0)
    return LUMORA2_E_ARGUMENT;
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
  if (!json.is_object())
    return LUMORA2_E_REFUSED;
  status->board = Get<int32_t>(json, "board", -1);
  CopyText(status->title, Get<std::string>(json, "title", ""));
  CopyText(status->mode, Get<std::string>(json, "mode", ""));
  status->wakeup_mode = Get<int32_t>(json, "wakeup_mode", 0);
  const Json source = json.value("source", Json::object());
  CopyText(status->source_type, Get<std::string>(source, "type", ""));
  CopyText(status->source, Get<std::string>(source, "name", ""));
  const Json position = json.value("position", Json::object());
  if (position.contains("current")) {
    status->has_position = 1;
    status->position = Get<int64_t>(position, "current", 0);
    status->last_position = Get<int64_t>(position, "last", 0);
  }
  CopyText(status->picture, Get<std::string>(position, "picture", ""));
  const Json capture = json.value("capture", Json::object());
  status->capture_mode = Get<int32_t>(capture, "capture_mode", 0);
  status->frame_step = Get<int32_t>(capture, "frame_step", 1);
  status->input_fixed = Get<bool>(capture, "input_fixed", false) ? 1 : 0;
  status->answered = Get<uint64_t>(json, "answered", 0);
  status->answers_per_second = Get<double>(json, "answers_per_second", 0.0);
  const auto last = json.find("last_answer");
  if (last != json.end() && last->is_object()) {
    status->has_last_answer = 1;
    status->last_task_id = Get<int32_t>(*last, "task_id", 0);
    status->last_status = Get<int32_t>(*last, "status", 0);
    status->last_error = Get<int32_t>(*last, "error", 0);
  }
  CopyText(status->journal, Get<std::string>(json, "journal", ""));
  return LUMORA2_OK;
}

}  // extern "C"
