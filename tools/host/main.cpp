// lumora2-host: launches lumora2 for a host, or hands a running lumora2 a new record.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lumora2_host.h"
#include "lumora_version.h"

namespace {

constexpr int kDefaultTimeoutMs = 10000;

constexpr char kLaunchSynopsis[] =
    "  lumora2-host launch [--program PATH] [--timeout MS] [--non-interactive]\n"
    "                      BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG EVENT_NAME\n";
constexpr char kSendSynopsis[] =
    "  lumora2-host send   [--title TITLE] [--timeout MS]\n"
    "                      BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG [EVENT_NAME]\n";
constexpr char kStatusSynopsis[] =
    "  lumora2-host status [--board B] [--title TITLE] [--timeout MS] [--json]\n";

// --help: the synopsis of `command` (both when null) and what the commands do, on standard output.
void PrintHelp(const char* command) {
  std::fputs("usage:\n", stdout);
  if (command == nullptr || std::strcmp(command, "launch") == 0)
    std::fputs(kLaunchSynopsis, stdout);
  if (command == nullptr || std::strcmp(command, "send") == 0)
    std::fputs(kSendSynopsis, stdout);
  if (command == nullptr || std::strcmp(command, "status") == 0)
    std::fputs(kStatusSynopsis, stdout);
  std::fputs(
      "\n"
      "launch starts lumora2 with the nine arguments as given (lumora2 checks them), waits for\n"
      "the event EVENT_NAME and reports. send writes the record into the shared block\n"
      "\"Lumora Object\", asks the running lumora2 to fetch it and waits for the event.\n"
      "TYPE: 1 camera (PARAM_NAME a digit), 2 movie file, 3 image list, 4 folder.\n"
      "--timeout MS (0 or more, default 10000) bounds every wait, also for a stopped lumora2.\n"
      "status prints what the running lumora2 of board B (default: the first one found) serves,\n"
      "where its source stands, its capture settings, the signals it answered and the journal;\n"
      "--json prints lumora2's own JSON instead.\n"
      "Exit status: 0 the event was signalled (status: printed), 1 timeout (send: lumora2 did\n"
      "not take the record), 2 error (status: no lumora2 for that board), 3 send: lumora2 took\n"
      "the record but did not signal in time.\n",
      stdout);
}

// A bad command line: the synopsis of `command` (both when null), on standard error.
int ShortUsage(const char* command) {
  std::fputs("usage:\n", stderr);
  if (command == nullptr || std::strcmp(command, "launch") == 0)
    std::fputs(kLaunchSynopsis, stderr);
  if (command == nullptr || std::strcmp(command, "send") == 0)
    std::fputs(kSendSynopsis, stderr);
  if (command == nullptr || std::strcmp(command, "status") == 0)
    std::fputs(kStatusSynopsis, stderr);
  std::fputs("Try 'lumora2-host --help'.\n", stderr);
  return 2;
}

bool ParseInt(const char* text, long& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

struct Options {
  const char* program = nullptr;
  const char* title = nullptr;
  long timeout_ms = kDefaultTimeoutMs;
  bool non_interactive = false;
  int first_positional = 0;
};

enum class Parsed { kRun, kHelp, kBad };

// The options of `command` ("launch" or "send") before its first positional argument; "--"
// ends them. Any other word that starts with "--" is a bad option.
Parsed ParseOptions(int argc, char** argv, const char* command, Options& options) {
  const bool launch = std::strcmp(command, "launch") == 0;
  int i = 2;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      return Parsed::kHelp;
    } else if (launch && arg == "--program" && has_value) {
      options.program = argv[++i];
    } else if (!launch && arg == "--title" && has_value) {
      options.title = argv[++i];
    } else if (arg == "--timeout" && has_value) {
      if (!ParseInt(argv[++i], options.timeout_ms) || options.timeout_ms < 0)
        return Parsed::kBad;
    } else if (launch && arg == "--non-interactive") {
      options.non_interactive = true;
    } else if (arg == "--") {
      ++i;
      break;
    } else if (arg.starts_with("--")) {
      return Parsed::kBad;
    } else {
      break;
    }
  }
  options.first_positional = i;
  return Parsed::kRun;
}

int Launch(int argc, char** argv) {
  Options options;
  const Parsed parsed = ParseOptions(argc, argv, "launch", options);
  if (parsed == Parsed::kHelp) {
    PrintHelp("launch");
    return 0;
  }
  if (parsed == Parsed::kBad || argc - options.first_positional != 9)
    return ShortUsage("launch");
  const char* program = options.program;
  if (program == nullptr)
    program = std::getenv("LUMORA2_PROGRAM");
  Lumora2LaunchResult result{};
  const int rc = lumora2_launch_arguments(
      program, argv + options.first_positional, static_cast<int>(options.timeout_ms),
      options.non_interactive ? LUMORA2_LAUNCH_NON_INTERACTIVE : 0, &result);
  if (rc == LUMORA2_E_START) {
    std::fprintf(stderr, "lumora2-host: could not start %s\n",
                 program != nullptr ? program : "lumora2");
    return 2;
  }
  if (rc < 0) {
    std::fprintf(stderr,
                 "lumora2-host: could not create the event \"%s\" (a bad name, or an event of "
                 "that name that another user made)\n",
                 argv[options.first_positional + 8]);
    return 2;
  }
  if (rc == 0 && !result.ended)
    std::printf("signalled: lumora2 (pid %d) is ready\n", result.pid);
  else if (rc == 0)
    std::printf("signalled: lumora2 (pid %d) ended with status %d (%s)\n", result.pid,
                result.exit_status,
                result.exit_status == 0 ? "handed over to the running instance" : "failed");
  else if (result.ended)
    std::printf("timeout: lumora2 (pid %d) ended with status %d without signalling\n", result.pid,
                result.exit_status);
  else
    std::printf("timeout: lumora2 (pid %d) did not signal within %ld ms\n", result.pid,
                options.timeout_ms);
  return rc;
}

int Send(int argc, char** argv) {
  Options options;
  const Parsed parsed = ParseOptions(argc, argv, "send", options);
  if (parsed == Parsed::kHelp) {
    PrintHelp("send");
    return 0;
  }
  const int count = parsed == Parsed::kRun ? argc - options.first_positional : 0;
  if (count != 8 && count != 9)
    return ShortUsage("send");
  char** words = argv + options.first_positional;
  Lumora2ParamInfo record;
  lumora2_param_init(&record);
  long numbers[7] = {};
  const int number_at[7] = {0, 1, 3, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) {
    if (!ParseInt(words[number_at[i]], numbers[i])) {
      std::fprintf(stderr, "lumora2-host: \"%s\" is not a number\n", words[number_at[i]]);
      return 2;
    }
  }
  record.board = static_cast<int32_t>(numbers[0]);
  record.type = static_cast<int32_t>(numbers[1]);
  record.loop_mode = static_cast<int32_t>(numbers[2]);
  record.sx = static_cast<int32_t>(numbers[3]);
  record.sy = static_cast<int32_t>(numbers[4]);
  record.xlng = static_cast<int32_t>(numbers[5]);
  record.ylng = static_cast<int32_t>(numbers[6]);
  const std::string event_name =
      count == 9 ? std::string(words[8]) : "lumora2-host-" + std::to_string(::getpid());
  if (lumora2_param_set_text(record.param_name, words[2]) != 0 ||
      lumora2_param_set_text(record.event_name, event_name.c_str()) != 0) {
    std::fputs(
        "lumora2-host: PARAM_NAME or EVENT_NAME is not valid UTF-8 of at most 259 "
        "characters\n",
        stderr);
    return 2;
  }
  Lumora2SendResult result{};
  const int rc =
      lumora2_send(options.title, &record, static_cast<int>(options.timeout_ms), &result);
  switch (rc) {
    case LUMORA2_OK:
      std::puts("ready: lumora2 took the record and signalled");
      return 0;
    case LUMORA2_TIMEOUT:
      if (result.taken) {
        std::printf(
            "taken: lumora2 took the record but did not signal within %ld ms (stand-by did "
            "not start)\n",
            options.timeout_ms);
        return 3;
      }
      std::printf("timeout: lumora2 did not take the record within %ld ms\n", options.timeout_ms);
      return 1;
    case LUMORA2_E_NO_WINDOW:
      std::fputs("lumora2-host: no lumora2 window to send to\n", stderr);
      return 2;
    case LUMORA2_E_EVENT:
      std::fprintf(stderr,
                   "lumora2-host: could not create the event \"%s\" (an event of that name "
                   "that another user made?)\n",
                   event_name.c_str());
      return 2;
    case LUMORA2_E_BLOCK:
      std::fputs(
          "lumora2-host: could not create the shared block \"Lumora Object\" (another "
          "user's?)\n",
          stderr);
      return 2;
    case LUMORA2_E_REFUSED:
      std::fputs("lumora2-host: the lumora2 window refused the request\n", stderr);
      return 2;
    default:
      std::fputs("lumora2-host: bad arguments\n", stderr);
      return 2;
  }
}

const char* WakeupText(int32_t wakeup_mode) {
  switch (wakeup_mode) {
    case 0:
      return "not in stand-by";
    case 1:
      return "stand-by (user)";
    case 2:
      return "stand-by (host)";
    default:
      return "unknown";
  }
}

void PrintStatus(const Lumora2Status& s) {
  std::printf("board        %d (%s)\n", s.board, s.title);
  std::printf("mode         %s, WakeupMode %d: %s\n", s.mode, s.wakeup_mode,
              WakeupText(s.wakeup_mode));
  std::printf("source       %s%s%s\n", s.source_type, s.source[0] != '\0' ? " " : "", s.source);
  if (s.has_position)
    std::printf("position     %lld of 0..%lld%s%s\n", static_cast<long long>(s.position),
                static_cast<long long>(s.last_position), s.picture[0] != '\0' ? " " : "",
                s.picture);
  else
    std::puts("position     -");
  std::printf("capture      CaptureMode %d, FrameStep %d, input fixed %s\n", s.capture_mode,
              s.frame_step, s.input_fixed ? "yes" : "no");
  std::printf("answered     %llu (%.1f a second over the last 10 s)\n",
              static_cast<unsigned long long>(s.answered), s.answers_per_second);
  if (s.has_last_answer)
    std::printf("last answer  task %d status %d error %d\n", s.last_task_id, s.last_status,
                s.last_error);
  else
    std::puts("last answer  -");
  std::printf("journal      %s\n", s.journal[0] != '\0' ? s.journal : "off");
}

int Status(int argc, char** argv) {
  long board = -1;
  long timeout_ms = kDefaultTimeoutMs;
  const char* title = nullptr;
  bool json = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      PrintHelp("status");
      return 0;
    } else if (arg == "--board" && has_value) {
      if (!ParseInt(argv[++i], board) || board < 0 || board > 255)
        return ShortUsage("status");
    } else if (arg == "--title" && has_value) {
      title = argv[++i];
    } else if (arg == "--timeout" && has_value) {
      if (!ParseInt(argv[++i], timeout_ms) || timeout_ms < 0)
        return ShortUsage("status");
    } else if (arg == "--json") {
      json = true;
    } else {
      return ShortUsage("status");
    }
  }
  Lumora2Status status{};
  std::string text(64 * 1024 + 1, '\0');
  const int rc = json ? lumora2_status_json(title, static_cast<int32_t>(board),
                                            static_cast<int>(timeout_ms), text.data(), text.size())
                      : lumora2_status(title, static_cast<int32_t>(board),
                                       static_cast<int>(timeout_ms), &status);
  const std::string which = board >= 0 ? " for board " + std::to_string(board) : "";
  switch (rc) {
    case LUMORA2_OK:
      if (json)
        std::puts(text.c_str());
      else
        PrintStatus(status);
      return 0;
    case LUMORA2_TIMEOUT:
      std::fprintf(stderr, "lumora2-host: lumora2 did not answer within %ld ms\n", timeout_ms);
      return 1;
    case LUMORA2_E_NO_WINDOW:
      std::fprintf(stderr, "lumora2-host: no running lumora2%s\n", which.c_str());
      return 2;
    case LUMORA2_E_REFUSED:
      std::fprintf(stderr, "lumora2-host: the running lumora2%s does not answer status requests\n",
                   which.c_str());
      return 2;
    default:
      std::fputs("lumora2-host: bad arguments\n", stderr);
      return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return ShortUsage(nullptr);
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    PrintHelp(nullptr);
    return 0;
  }
  if (command == "--version") {
    std::printf("lumora2-host (Lumora2) %s\n", LUMORA2_VERSION);
    return 0;
  }
  if (command == "launch")
    return Launch(argc, argv);
  if (command == "send")
    return Send(argc, argv);
  if (command == "status")
    return Status(argc, argv);
  std::fprintf(stderr, "lumora2-host: unknown command '%s'\n", argv[1]);
  return ShortUsage(nullptr);
}
