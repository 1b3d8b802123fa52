#include "lumora2_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_internal.h"
#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "platform/shared_block.h"
#include "platform/shared_block_lock.h"
#include "platform/utf8_text.h"

extern char** environ;

static_assert(offsetof(Lumora2ParamInfo, board) == 0);
static_assert(offsetof(Lumora2ParamInfo, type) == 4);
static_assert(offsetof(Lumora2ParamInfo, param_name) == 8);
static_assert(offsetof(Lumora2ParamInfo, loop_mode) == 528);
static_assert(offsetof(Lumora2ParamInfo, sx) == 532);
static_assert(offsetof(Lumora2ParamInfo, sy) == 536);
static_assert(offsetof(Lumora2ParamInfo, xlng) == 540);
static_assert(offsetof(Lumora2ParamInfo, ylng) == 544);
static_assert(offsetof(Lumora2ParamInfo, event_name) == 548);
static_assert(sizeof(Lumora2ParamInfo) == LUMORA2_PARAM_INFO_SIZE);

struct Lumora2Event {
  lumora::platform::HostEvent event;
  std::u16string name;
};

namespace {

using Clock = std::chrono::steady_clock;
using lumora2_host::Serving;
constexpr int kPollMs = 10;
// How long launch looks whether lumora2 ended right after it signalled.
constexpr int kSettleMs = 500;
// How often a send that lumora2 took asks it whether the source failed.
constexpr int kAskEveryMs = 50;
// The time an answer to the status request after "ready" may take.
constexpr int kAskMs = 2000;

// Strict UTF-8 to UTF-16; false for malformed input.
bool DecodeUtf8(const char* text, std::u16string& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    char32_t c = *p;
    int extra = 0;
    if (c < 0x80) {
    } else if ((c & 0xE0) == 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      c &= 0x07;
      extra = 3;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (*p & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

bool EncodeUtf8(const uint16_t* units, std::string& out) {
  std::size_t length = 0;
  while (length < LUMORA2_TEXT_UNITS && units[length] != 0)
    ++length;
  out.clear();
  return lumora::platform::AppendUtf8(std::u16string(units, units + length), out);
}

std::array<std::uint8_t, LUMORA2_PARAM_INFO_SIZE> RecordBytes(const Lumora2ParamInfo& record) {
  // The struct has the wire layout on this little-endian machine.
  std::array<std::uint8_t, LUMORA2_PARAM_INFO_SIZE> bytes{};
  std::memcpy(bytes.data(), &record, bytes.size());
  return bytes;
}

int MsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

// Waits for the event until `deadline`. `enough` is asked every few milliseconds; when it
// answers true the wait ends early with LUMORA2_TIMEOUT (the event is not signalled yet).
template <typename Check>
int WaitEvent(Lumora2Event* event, Clock::time_point deadline, Check enough) {
  while (true) {
    switch (event->event.Wait(std::min(kPollMs, MsUntil(deadline)))) {
      case lumora::platform::WaitResult::kSignalled:
        return LUMORA2_OK;
      case lumora::platform::WaitResult::kFailed:
        return LUMORA2_E_EVENT;
      case lumora::platform::WaitResult::kTimedOut:
        break;
    }
    if (enough() || Clock::now() >= deadline)
      return LUMORA2_TIMEOUT;
  }
}

// The event name a host without one gets.
std::string MadeUpEventName() {
  return "lumora2-host-" + std::to_string(::getpid());
}

bool InRange(int32_t value, int32_t low, int32_t high) {
  return value >= low && value <= high;
}

// The first field out of its range, or null.
const char* CheckRecord(const Lumora2ParamInfo& record, bool launch) {
  if (!InRange(record.board, 0, 15))
    return "board";
  if (!InRange(record.type, 1, launch ? 3 : 4))
    return "type";
  std::string name;
  if (!EncodeUtf8(record.param_name, name))
    return "param_name";
  if (record.type == 1 ? !(name.size() == 1 && name[0] >= '0' && name[0] <= '9')
                       : (!launch && name.empty()))
    return "param_name";
  if (!InRange(record.loop_mode, 0, 1))
    return "loop_mode";
  if (!InRange(record.sx, 0, 2047))
    return "sx";
  if (!InRange(record.sy, 0, 2047))
    return "sy";
  if (!InRange(record.xlng, 1, 2048))
    return "xlng";
  if (!InRange(record.ylng, 1, 2048))
    return "ylng";
  std::string event;
  std::u16string units;
  if (!EncodeUtf8(record.event_name, event) ||
      (!event.empty() &&
       (!DecodeUtf8(event.c_str(), units) || !lumora::platform::SemaphoreNameForEvent(units))))
    return "event_name";
  return nullptr;
}

// What the tool serving `board` says of the source `name`; kOther when it does not answer.
Serving AskTool(const char* title, int32_t board, const std::string& name, int timeout_ms,
                Lumora2SourceError* error, int32_t* pid = nullptr) {
  std::string text;
  if (lumora2_host::QueryStatus(title, board, false, timeout_ms, text) != LUMORA2_OK)
    return Serving::kOther;
  return lumora2_host::ReadServing(text, name, error, pid);
}

// The window of the tool that serves `board`: `window_title` when given, else the board's own
// titles, then the plain "Lumora2". A title that names the board is taken as it stands; the
// plain one serves whichever board is the only one attached, so its tool is asked which
// (a named window that answers no status request is taken as named).
int FindTool(const char* window_title, int32_t board, Clock::time_point deadline,
             std::string& title) {
  namespace platform = lumora::platform;
  const std::string n = std::to_string(board);
  const std::vector<std::string> candidates =
      window_title != nullptr ? std::vector<std::string>{window_title}
                              : std::vector<std::string>{"Lumora2 [BOARD#" + n + "]",
                                                         "Lumora2 [Unit" + n + "]", "Lumora2"};
  for (const std::string& candidate : candidates) {
    if (candidate != "Lumora2") {
      if (platform::ControlWindowExists(candidate, MsUntil(deadline))) {
        title = candidate;
        return LUMORA2_OK;
      }
      continue;
    }
    std::string text;
    switch (lumora2_host::QueryStatus(candidate.c_str(), board, true, MsUntil(deadline), text)) {
      case LUMORA2_OK:
        title = candidate;
        return LUMORA2_OK;
      case LUMORA2_E_REFUSED:
        if (window_title == nullptr)
          return LUMORA2_E_NO_WINDOW;
        title = candidate;
        return LUMORA2_OK;
      case LUMORA2_TIMEOUT:
        return LUMORA2_TIMEOUT;
      default:
        break;
    }
  }
  return LUMORA2_E_NO_WINDOW;
}

}  // namespace

extern "C" {

void lumora2_param_init(Lumora2ParamInfo* record) {
  std::memset(record, 0, sizeof(*record));
  record->board = -1;
}

int lumora2_param_set_text(uint16_t field[LUMORA2_TEXT_UNITS], const char* utf8) {
  std::u16string text;
  if (utf8 == nullptr || !DecodeUtf8(utf8, text) || text.size() >= LUMORA2_TEXT_UNITS)
    return -1;
  std::memset(field, 0, LUMORA2_TEXT_UNITS * sizeof(uint16_t));
  for (std::size_t i = 0; i < text.size(); ++i)
    field[i] = text[i];
  return 0;
}

int lumora2_param_get_text(const uint16_t field[LUMORA2_TEXT_UNITS], char* out, size_t size) {
  std::string text;
  if (!EncodeUtf8(field, text) || text.size() + 1 > size)
    return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

const char* lumora2_param_check(const Lumora2ParamInfo* record) {
  return record == nullptr ? "record" : CheckRecord(*record, false);
}

Lumora2Event* lumora2_event_create(const char* name_utf8) {
  auto event = std::make_unique<Lumora2Event>();
  if (name_utf8 == nullptr || !DecodeUtf8(name_utf8, event->name) ||
      !lumora::platform::HostEvent::Create(event->name, event->event))
    return nullptr;
  return event.release();
}

int lumora2_event_wait(Lumora2Event* event, int timeout_ms) {
  if (event == nullptr)
    return -1;
  switch (event->event.Wait(timeout_ms)) {
    case lumora::platform::WaitResult::kSignalled:
      return 0;
    case lumora::platform::WaitResult::kTimedOut:
      return 1;
    case lumora::platform::WaitResult::kFailed:
      break;
  }
  return -1;
}

void lumora2_event_close(Lumora2Event* event) {
  std::unique_ptr<Lumora2Event> owned(event);
  if (owned)
    lumora::platform::HostEvent::Unlink(owned->name);
}

int lumora2_launch_arguments(const char* program, const char* const arguments[9], int timeout_ms,
                             int flags, Lumora2LaunchResult* result) {
  Lumora2LaunchResult ignored{};
  if (result == nullptr)
    result = &ignored;
  *result = Lumora2LaunchResult{};
  if (arguments == nullptr || timeout_ms < 0)
    return LUMORA2_E_ARGUMENT;
  for (int i = 0; i < 9; ++i) {
    if (arguments[i] == nullptr)
      return LUMORA2_E_ARGUMENT;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::string event_text = arguments[8][0] != '\0' ? arguments[8] : MadeUpEventName();
  std::u16string event_name;
  if (!DecodeUtf8(event_text.c_str(), event_name) ||
      !lumora::platform::SemaphoreNameForEvent(event_name))
    return LUMORA2_E_ARGUMENT;
  std::unique_ptr<Lumora2Event> event(lumora2_event_create(event_text.c_str()));
  if (!event)
    return LUMORA2_E_EVENT;

  std::string name = program != nullptr ? program : "lumora2";
  std::vector<std::string> words = {name};
  if ((flags & LUMORA2_LAUNCH_NON_INTERACTIVE) != 0)
    words.emplace_back("--non-interactive");
  for (int i = 0; i < 8; ++i)
    words.emplace_back(arguments[i]);
  words.push_back(event_text);
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    lumora2_event_close(event.release());
    return LUMORA2_E_START;
  }
  result->pid = pid;

  int status = 0;
  bool ended = false;
  const auto reap = [&] {
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid)
      ended = true;
  };
  int rc = WaitEvent(event.get(), deadline, [&] {
    reap();
    return ended;  // a tool that ended before it signalled never will
  });
  const auto finish = [&] {
    // A tool still starting opens the event later: it keeps its name until the tool has ended.
    if (ended || rc == LUMORA2_OK)
      lumora2_event_close(event.release());
    else
      event->event.Close();
    if (ended) {
      result->ended = 1;
      result->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  };
  reap();
  char* end = nullptr;
  const long board = std::strtol(arguments[0], &end, 10);
  if (rc != LUMORA2_OK) {
    finish();
    return rc == LUMORA2_TIMEOUT && ended ? LUMORA2_E_ENDED : rc;
  }
  if (board < 0 || board > 15) {  // the tool refused it and ends
    finish();
    return ended ? LUMORA2_E_ENDED : rc;
  }
  // Ready: ask the tool that serves the board (this one, or the one it handed over to). A
  // source this very tool could not open is told at once.
  // All of it within a bound of its own: the tool answers once it runs its event loop.
  const Clock::time_point after = Clock::now() + std::chrono::milliseconds(kAskMs + kSettleMs);
  int32_t serving_pid = 0;
  Serving serving = ended
                        ? Serving::kOther
                        : AskTool(nullptr, static_cast<int32_t>(board), arguments[2],
                                  MsUntil(after) - kSettleMs, &result->source_error, &serving_pid);
  if (serving == Serving::kFailed && serving_pid == pid) {
    finish();
    return LUMORA2_E_SOURCE;
  }
  // Else see whether it ends right after the event: a hand-over, a failure, or a close.
  const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(kSettleMs);
  while (!ended && Clock::now() < settle) {
    reap();
    if (!ended)
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  finish();
  if (ended || serving == Serving::kOther)
    serving = AskTool(nullptr, static_cast<int32_t>(board), arguments[2],
                      std::max(MsUntil(after), kPollMs), &result->source_error, &serving_pid);
  if (ended) {
    // Ended with 0 is a hand-over only when another lumora2 now serves the record.
    if (result->exit_status == 0 && serving != Serving::kOther && serving_pid != pid) {
      result->handed_over = 1;
      return serving == Serving::kFailed ? LUMORA2_E_SOURCE : LUMORA2_OK;
    }
    return LUMORA2_E_ENDED;
  }
  return serving == Serving::kFailed ? LUMORA2_E_SOURCE : LUMORA2_OK;
}

int lumora2_launch(const char* program, const Lumora2ParamInfo* record, int timeout_ms, int flags,
                   Lumora2LaunchResult* result) {
  if (result != nullptr)
    *result = Lumora2LaunchResult{};
  if (record == nullptr || CheckRecord(*record, true) != nullptr)
    return LUMORA2_E_ARGUMENT;
  std::string param_name;
  std::string event_name;
  if (!EncodeUtf8(record->param_name, param_name) || !EncodeUtf8(record->event_name, event_name))
    return LUMORA2_E_ARGUMENT;
  const std::string numbers[] = {std::to_string(record->board),     std::to_string(record->type),
                                 std::to_string(record->loop_mode), std::to_string(record->sx),
                                 std::to_string(record->sy),        std::to_string(record->xlng),
                                 std::to_string(record->ylng)};
  const char* const arguments[9] = {numbers[0].c_str(), numbers[1].c_str(), param_name.c_str(),
                                    numbers[2].c_str(), numbers[3].c_str(), numbers[4].c_str(),
                                    numbers[5].c_str(), numbers[6].c_str(), event_name.c_str()};
  return lumora2_launch_arguments(program, arguments, timeout_ms, flags, result);
}

int lumora2_send(const char* window_title, const Lumora2ParamInfo* record, int timeout_ms,
                 Lumora2SendResult* result) {
  namespace platform = lumora::platform;
  Lumora2SendResult ignored{};
  if (result == nullptr)
    result = &ignored;
  *result = Lumora2SendResult{};
  if (record == nullptr || timeout_ms < 0 || CheckRecord(*record, false) != nullptr)
    return LUMORA2_E_ARGUMENT;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Lumora2ParamInfo sent = *record;
  std::string event_name;
  EncodeUtf8(sent.event_name, event_name);
  if (event_name.empty()) {
    event_name = MadeUpEventName();
    lumora2_param_set_text(sent.event_name, event_name.c_str());
  }
  std::string source_name;
  EncodeUtf8(sent.param_name, source_name);

  // Only the tool that serves the record's board: another board's tool would take the record
  // and fail to begin its session.
  std::string title;
  if (const int found = FindTool(window_title, sent.board, deadline, title); found != LUMORA2_OK)
    return found;
  std::unique_ptr<Lumora2Event> event(lumora2_event_create(event_name.c_str()));
  if (!event)
    return LUMORA2_E_EVENT;
  const auto close_event = [&] { lumora2_event_close(event.release()); };

  // One host at a time writes the machine-wide block and waits until its tool took the record;
  // the waiting for the tool to be ready happens after the lock is given up.
  platform::InstanceLock turn;
  switch (platform::AcquireSharedBlockLock(deadline, turn)) {
    case platform::BlockLockResult::kAcquired:
      break;
    case platform::BlockLockResult::kTimedOut:
      close_event();
      return LUMORA2_TIMEOUT;
    case platform::BlockLockResult::kFailed:
      close_event();
      return LUMORA2_E_BLOCK;
  }
  platform::SharedBlockWriter block;
  if (platform::SharedBlockWriter::Create(block) != platform::BlockResult::kTaken) {
    close_event();
    return LUMORA2_E_BLOCK;
  }
  block.Write(RecordBytes(sent));
  // The record goes back when the send ends before the tool claimed it: a request it reads
  // later then finds it withdrawn (or the block gone) and changes nothing.
  const auto withdraw = [&] {
    const bool withdrawn = block.Withdraw();
    platform::SharedBlockWriter::Unlink();
    return withdrawn;
  };
  int rc = LUMORA2_OK;
  switch (platform::PostFetchBlock(title, block.identity(), MsUntil(deadline))) {
    case platform::ControlResult::kDone:
      result->posted = 1;
      break;
    case platform::ControlResult::kTimedOut:
      // The window did not answer in time (a stopped or busy tool).
      if (withdraw()) {
        close_event();
        return LUMORA2_TIMEOUT;
      }
      result->posted = 1;  // it took the record all the same
      rc = LUMORA2_TIMEOUT;
      break;
    case platform::ControlResult::kNoWindow:
      withdraw();
      close_event();
      return LUMORA2_E_NO_WINDOW;
    default:
      withdraw();
      close_event();
      return LUMORA2_E_REFUSED;
  }

  bool taken = rc == LUMORA2_TIMEOUT;
  if (rc == LUMORA2_OK)
    rc = WaitEvent(event.get(), deadline, [&] { return taken = block.Done(); });
  taken = taken || block.Done();
  if (!taken && !withdraw())
    taken = true;  // claimed as the send gave up
  if (taken)
    platform::SharedBlockWriter::Unlink();
  turn.Release();
  // Taken but not ready yet: wait on, and ask whether the source failed.
  Clock::time_point next_ask = Clock::now();
  while (taken && rc == LUMORA2_TIMEOUT && Clock::now() < deadline) {
    rc = WaitEvent(event.get(), std::min(deadline, next_ask), [] { return false; });
    if (rc != LUMORA2_TIMEOUT)
      break;
    next_ask = Clock::now() + std::chrono::milliseconds(kAskEveryMs);
    if (AskTool(title.c_str(), sent.board, source_name, MsUntil(deadline), &result->source_error) ==
        Serving::kFailed)
      rc = LUMORA2_E_SOURCE;
  }
  // Ready: the tool signals only a source that started, and says so within the time left.
  if (rc == LUMORA2_OK && AskTool(title.c_str(), sent.board, source_name, MsUntil(deadline),
                                  &result->source_error) == Serving::kFailed)
    rc = LUMORA2_E_SOURCE;
  result->taken = taken ? 1 : 0;
  close_event();
  return rc;
}

}  // extern "C"
