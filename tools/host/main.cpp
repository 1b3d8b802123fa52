// lumora2-host: launches lumora2 for a host, or hands a running lumora2 a new record.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lumora2_host.h"

namespace {

constexpr int kDefaultTimeoutMs = 10000;

void Usage() {
  std::fputs(
      "usage:\n"
      "  lumora2-host launch [--program PATH] [--timeout MS] [--non-interactive]\n"
      "                      BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG EVENT_NAME\n"
      "  lumora2-host send   [--title TITLE] [--timeout MS]\n"
      "                      BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG [EVENT_NAME]\n"
      "\n"
      "launch starts lumora2 with the nine arguments as given (lumora2 checks them), waits for\n"
      "the event EVENT_NAME and reports. send writes the record into the shared block\n"
      "\"Lumora Object\", asks the running lumora2 to fetch it and waits for the event.\n"
      "TYPE: 1 camera (PARAM_NAME a digit), 2 movie file, 3 image list, 4 folder.\n"
      "--timeout MS (0 or more, default 10000) bounds every wait, also for a stopped lumora2.\n"
      "Exit status: 0 the event was signalled, 1 timeout (send: lumora2 did not take the\n"
      "record), 2 error, 3 send: lumora2 took the record but did not signal in time.\n",
      stderr);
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

bool ParseOptions(int argc, char** argv, int start, Options& options) {
  int i = start;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--program" && i + 1 < argc) {
      options.program = argv[++i];
    } else if (arg == "--title" && i + 1 < argc) {
      options.title = argv[++i];
    } else if (arg == "--timeout" && i + 1 < argc) {
      if (!ParseInt(argv[++i], options.timeout_ms) || options.timeout_ms < 0)
        return false;  // a negative time limit is refused
    } else if (arg == "--non-interactive") {
      options.non_interactive = true;
    } else if (arg == "--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  options.first_positional = i;
  return true;
}

int Launch(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, 2, options) || argc - options.first_positional != 9) {
    Usage();
    return 2;
  }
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
  const int count = ParseOptions(argc, argv, 2, options) ? argc - options.first_positional : 0;
  if (count != 8 && count != 9) {
    Usage();
    return 2;
  }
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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "launch") == 0)
    return Launch(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "send") == 0)
    return Send(argc, argv);
  Usage();
  return 2;
}
