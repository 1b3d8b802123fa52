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
constexpr int kPollMs = 10;
// How long launch looks whether lumora2 ended right after it signalled.
constexpr int kSettleMs = 500;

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
  if (result != nullptr)
    *result = Lumora2LaunchResult{0, 0, 0};
  if (arguments == nullptr || timeout_ms < 0)
    return LUMORA2_E_ARGUMENT;
  for (int i = 0; i < 9; ++i) {
    if (arguments[i] == nullptr)
      return LUMORA2_E_ARGUMENT;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::u16string event_name;
  if (!DecodeUtf8(arguments[8], event_name) || !lumora::platform::SemaphoreNameForEvent(event_name))
    return LUMORA2_E_ARGUMENT;
  std::unique_ptr<Lumora2Event, decltype(&lumora2_event_close)> event(
      lumora2_event_create(arguments[8]), &lumora2_event_close);
  if (!event)
    return LUMORA2_E_EVENT;

  std::string name = program != nullptr ? program : "lumora2";
  std::vector<std::string> words = {name};
  if ((flags & LUMORA2_LAUNCH_NON_INTERACTIVE) != 0)
    words.emplace_back("--non-interactive");
  for (int i = 0; i < 9; ++i)
    words.emplace_back(arguments[i]);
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
  if (spawned != 0)
    return LUMORA2_E_START;
  if (result != nullptr)
    result->pid = pid;

  int status = 0;
  bool ended = false;
  const auto reap = [&] {
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid)
      ended = true;
  };
  int rc = WaitEvent(event.get(), deadline, [] { return false; });
  if (rc == LUMORA2_OK) {
    const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(kSettleMs);
    while (!ended && Clock::now() < settle) {
      reap();
      if (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  } else {
    reap();
  }
  if (result != nullptr && ended) {
    result->ended = 1;
    result->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return rc;
}

int lumora2_launch(const char* program, const Lumora2ParamInfo* record, int timeout_ms, int flags,
                   Lumora2LaunchResult* result) {
  if (record == nullptr)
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
  if (result != nullptr)
    *result = Lumora2SendResult{0, 0};
  if (record == nullptr || timeout_ms < 0)
    return LUMORA2_E_ARGUMENT;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string event_name;
  std::u16string event_units;
  if (!EncodeUtf8(record->event_name, event_name) || !DecodeUtf8(event_name.c_str(), event_units) ||
      !platform::SemaphoreNameForEvent(event_units))
    return LUMORA2_E_ARGUMENT;
  std::unique_ptr<Lumora2Event, decltype(&lumora2_event_close)> event(
      lumora2_event_create(event_name.c_str()), &lumora2_event_close);
  if (!event)
    return LUMORA2_E_EVENT;

  std::string title;
  if (window_title != nullptr) {
    title = window_title;
  } else {
    const std::string board = std::to_string(record->board);
    for (const std::string& candidate :
         {"Lumora2 [BOARD#" + board + "]", "Lumora2 [Unit" + board + "]", std::string("Lumora2")}) {
      if (platform::ControlWindowExists(candidate, MsUntil(deadline))) {
        title = candidate;
        break;
      }
    }
    if (title.empty())
      return LUMORA2_E_NO_WINDOW;
  }

  // One host at a time writes the machine-wide block and waits until its tool took the record;
  // the waiting for the tool to be ready happens after the lock is given up.
  platform::InstanceLock turn;
  switch (platform::AcquireSharedBlockLock(deadline, turn)) {
    case platform::BlockLockResult::kAcquired:
      break;
    case platform::BlockLockResult::kTimedOut:
      return LUMORA2_TIMEOUT;
    case platform::BlockLockResult::kFailed:
      return LUMORA2_E_BLOCK;
  }
  platform::SharedBlockWriter block;
  if (platform::SharedBlockWriter::Create(block) != platform::BlockResult::kTaken)
    return LUMORA2_E_BLOCK;
  block.Write(RecordBytes(*record));
  switch (platform::PostFetchRecord(title, MsUntil(deadline))) {
    case platform::ControlResult::kDone:
      break;
    case platform::ControlResult::kTimedOut:
      // The window did not answer in time (a stopped tool): nothing was posted.
      platform::SharedBlockWriter::Unlink();
      return LUMORA2_TIMEOUT;
    case platform::ControlResult::kNoWindow:
      platform::SharedBlockWriter::Unlink();
      return LUMORA2_E_NO_WINDOW;
    default:
      platform::SharedBlockWriter::Unlink();
      return LUMORA2_E_REFUSED;
  }
  if (result != nullptr)
    result->posted = 1;

  bool taken = false;
  int rc = WaitEvent(event.get(), deadline, [&] { return taken = block.Done(); });
  const bool signalled = rc == LUMORA2_OK;
  taken = taken || block.Done();
  // The block is ours to remove only while the turn is ours; a record not taken in time is left
  // for the tool, and the next host may write over it.
  if (taken || rc < 0)
    platform::SharedBlockWriter::Unlink();
  turn.Release();
  if (taken && !signalled && rc != LUMORA2_E_EVENT)
    rc = WaitEvent(event.get(), deadline, [] { return false; });
  if (result != nullptr)
    result->taken = taken ? 1 : 0;
  return rc;
}

}  // extern "C"
