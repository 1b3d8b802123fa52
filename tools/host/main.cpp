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

// Used by launch, send and status; journal has its own default of 0. PrintHelp spells the number
// out as "default 10000", so the two must change together.
constexpr int kDefaultTimeoutMs = 10000;

constexpr char kLaunchSynopsis[] =
    "  lumora2-host launch  [--program PATH] [--timeout MS] [--non-interactive]\n"
    "                       BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG [EVENT_NAME]\n";
constexpr char kSendSynopsis[] =
    "  lumora2-host send    [--title TITLE] [--timeout MS]\n"
    "                       BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG [EVENT_NAME]\n";
constexpr char kStatusSynopsis[] =
    "  lumora2-host status  [--board B] [--title TITLE] [--timeout MS] [--json]\n";
constexpr char kJournalSynopsis[] = "  lumora2-host journal --board B --task N [--wait MS]\n";

// The order must match `synopses` in PrintSynopsis, which pairs the two arrays by index. A new
// command needs an entry in both, a higher loop bound there, and a branch in main.
constexpr const char* kCommands[] = {"launch", "send", "status", "journal"};

// Writes to `out` because help goes to standard output and a usage error to standard error. A null
// `command` prints every synopsis and the general line about --help and --version.
void PrintSynopsis(const char* command, std::FILE* out) {
  const char* const synopses[] = {kLaunchSynopsis, kSendSynopsis, kStatusSynopsis,
                                  kJournalSynopsis};
  std::fputs("usage:\n", out);
  for (int i = 0; i < 4; ++i) {
    if (command == nullptr || std::strcmp(command, kCommands[i]) == 0)
      std::fputs(synopses[i], out);
  }
  if (command == nullptr)
    std::fputs("  lumora2-host --help | --version; lumora2-host COMMAND --help\n", out);
}

// --help: the synopsis of `command` (all when null) and what it does, on standard output.
void PrintHelp(const char* command) {
  PrintSynopsis(command, stdout);
  // True for every name when `command` is null, so the general help runs through all the sections
  // below, while a command's own help picks only those that concern it.
  const auto about = [command](const char* name) {
    return command == nullptr || std::strcmp(command, name) == 0;
  };
  std::fputs("\n", stdout);
  if (about("launch") || about("send"))
    std::fputs(
        "The record: BOARD 0..15, TYPE 1 camera (PARAM_NAME one digit 0..9), 2 movie file,\n"
        "3 image list file, 4 folder (send only), LOOP_MODE 0 loop or 1 stop at the end,\n"
        "SX SY 0..2047, XLNG YLNG 1..2048. A relative path is relative to lumora2's working\n"
        "folder. Without EVENT_NAME the event is \"lumora2-host-<pid>\". A field out of its\n"
        "range is named and nothing is started or written.\n"
        "--timeout MS (0 or more, default 10000) bounds every wait, also for a stopped lumora2.\n",
        stdout);
  if (about("launch"))
    std::fputs(
        "launch starts lumora2 with the record (--program: which one; default $LUMORA2_PROGRAM,\n"
        "else lumora2 from PATH), waits for the event, then asks it whether it serves the\n"
        "record. After a timeout a lumora2 still starting runs on as launched.\n",
        stdout);
  if (about("send"))
    std::fputs(
        "send hands the record to the running lumora2 of BOARD through the shared block\n"
        "\"Lumora Object\" and waits for the event; a record not taken in time is withdrawn.\n",
        stdout);
  if (about("status"))
    std::fputs(
        "status prints what the running lumora2 of board B (default: the first one found)\n"
        "serves and whether its source failed, what the next signal gets, its capture settings,\n"
        "the signals it answered and the journal; --json prints lumora2's own JSON instead.\n",
        stdout);
  if (about("journal"))
    std::fputs(
        "journal prints the journal line of task N of board B, waiting up to --wait MS\n"
        "(default 0) for lumora2 to write it.\n",
        stdout);
  std::fputs(
      "Exit status: 0 ready (the tool serves the record; status, journal: printed),\n"
      "1 timeout (send: lumora2 did not take the record; journal: no such line yet),\n"
      "2 error (bad arguments, no lumora2 for that board, ...), 3 send: lumora2 took the record\n"
      "but did not signal in time, 4 the tool could not open the record's source,\n"
      "5 launch: the started lumora2 ended without serving.\n",
      stdout);
}

// A bad command line: what was wrong (when given) and the synopsis of `command` (all when
// null), on standard error.
int ShortUsage(const char* command, const std::string& problem = {}) {
  // Returns the exit status for an error, so a caller can report and leave in one statement. The
  // last line names the command when there is one: "Try 'lumora2-host send --help'.", else "Try
  // 'lumora2-host --help'."
  if (!problem.empty())
    std::fprintf(stderr, "lumora2-host: %s\n", problem.c_str());
  PrintSynopsis(command, stderr);
  std::fprintf(stderr, "Try 'lumora2-host %s%s--help'.\n", command != nullptr ? command : "",
               command != nullptr ? " " : "");
  return 2;
}

// What an option wants, and the text it got instead.
std::string Wants(const char* option, const char* what, const char* text) {
  return std::string(option) + " wants " + what + ", not \"" + text + "\"";
}

// For "-5" the message reads: --timeout wants milliseconds, 0 or more, not "-5".
std::string BadTimeout(const char* text) {
  return Wants("--timeout", "milliseconds, 0 or more", text);
}

std::string BadBoard(const char* text) {
  return Wants("--board", "0..15", text);
}

// Accepts a whole decimal number that fits 32 bits, with strtol's leading blanks and sign. The
// limits matter to the callers, which later cast the long to int or int32_t without loss. `value`
// is written even when the result is false ("12x" leaves 12), so a caller must not use it then.
bool ParseInt(const char* text, long& value) {
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  // `end != text` rejects an empty word, and `*end == '\0'` rejects trailing characters as in
  // "12x".
  return errno == 0 && end != text && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

// What ParseOptions collects for launch and send. The defaults stand for options not given.
struct Options {
  // Null sends Launch to the environment variable LUMORA2_PROGRAM.
  const char* program = nullptr;
  // Null lets lumora2_send look for the window by the record's board.
  const char* title = nullptr;
  long timeout_ms = kDefaultTimeoutMs;
  bool non_interactive = false;
  // Index into argv of BOARD. It is set only when ParseOptions returns kRun, and equals argc when
  // no argument follows the options.
  int first_positional = 0;
};

// kBad comes with a text in `problem`; kHelp makes the caller print the help and end with 0.
enum class Parsed { kRun, kHelp, kBad };

// The options of `command` ("launch" or "send") before its first positional argument; "--"
// ends them. Any other word that starts with "--" is a bad option; `problem` says what.
Parsed ParseOptions(int argc, char** argv, const char* command, Options& options,
                    std::string& problem) {
  // Picks the options that are valid: --program and --non-interactive for launch, --title for
  // send. One given to the other command falls through to the "--" branch and is refused.
  const bool launch = std::strcmp(command, "launch") == 0;
  // argv[0] is the program and argv[1] the command.
  int i = 2;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Any next word counts as a value, even one that starts with "--": in "--title --timeout" the
    // title is "--timeout".
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      return Parsed::kHelp;
    } else if (launch && arg == "--program" && has_value) {
      options.program = argv[++i];
    } else if (!launch && arg == "--title" && has_value) {
      options.title = argv[++i];
    } else if (arg == "--timeout" && has_value) {
      if (!ParseInt(argv[++i], options.timeout_ms) || options.timeout_ms < 0) {
        problem = BadTimeout(argv[i]);
        return Parsed::kBad;
      }
    } else if (launch && arg == "--non-interactive") {
      options.non_interactive = true;
    } else if (arg == "--") {
      // Steps over the "--" itself, so that first_positional is the word after it.
      ++i;
      break;
    } else if (arg.starts_with("--")) {
      // As the last word, an option is reported as lacking its value ("send --timeout"); with a
      // word after it, as unknown ("launch --title X").
      problem = has_value || arg == "--help" ? "unknown option " + std::string(arg)
                                             : "option " + std::string(arg) + " without its value";
      return Parsed::kBad;
    } else {
      // The first word without "--" ends the options, so they cannot follow BOARD. A negative
      // number such as "-1" ends them too and is then read as BOARD, which the range check
      // refuses.
      break;
    }
  }
  options.first_positional = i;
  return Parsed::kRun;
}

// The record of the positional arguments BOARD .. YLNG [EVENT_NAME]; false after saying why.
bool ReadRecord(char** words, int count, Lumora2ParamInfo& record) {
  // Leaves event_name empty when only eight words are given, which makes the library use its own
  // event name.
  lumora2_param_init(&record);
  // The empty entry holds the place of PARAM_NAME, which is text, so that the indexes match those
  // of `words`. It is never printed, because the loop skips index 2.
  static constexpr const char* kNames[] = {"BOARD", "TYPE", "",     "LOOP_MODE",
                                           "SX",    "SY",   "XLNG", "YLNG"};
  long numbers[8] = {};
  for (int i = 0; i < 8; ++i) {
    if (i == 2)
      continue;
    // Only the form of the number is tested here. Its range is left to the check each caller makes
    // next, so a BOARD of 99 passes this point.
    if (!ParseInt(words[i], numbers[i])) {
      std::fprintf(stderr, "lumora2-host: %s \"%s\" is not a number\n", kNames[i], words[i]);
      return false;
    }
  }
  record.board = static_cast<int32_t>(numbers[0]);
  record.type = static_cast<int32_t>(numbers[1]);
  record.loop_mode = static_cast<int32_t>(numbers[3]);
  record.sx = static_cast<int32_t>(numbers[4]);
  record.sy = static_cast<int32_t>(numbers[5]);
  record.xlng = static_cast<int32_t>(numbers[6]);
  record.ylng = static_cast<int32_t>(numbers[7]);
  // `count` is tested before words[8] is read: with eight arguments that is the null pointer at
  // the end of argv.
  if (lumora2_param_set_text(record.param_name, words[2]) != 0 ||
      (count == 9 && lumora2_param_set_text(record.event_name, words[8]) != 0)) {
    std::fputs(
        "lumora2-host: PARAM_NAME or EVENT_NAME is not valid UTF-8 of at most 259 "
        "characters\n",
        stderr);
    return false;
  }
  return true;
}

// The field `lumora2_param_check` names, as the command line calls it, with its range.
std::string FieldProblem(const char* field, bool launch) {
  // A string_view compares the characters; comparing the `const char*` with a literal would
  // compare addresses.
  const std::string_view f = field;
  if (f == "board")
    return "BOARD must be 0..15";
  // The text differs because type 4, a folder, can only be sent.
  if (f == "type")
    return launch ? "TYPE must be 1..3 (1 camera, 2 movie file, 3 image list)"
                  : "TYPE must be 1..4 (1 camera, 2 movie file, 3 image list, 4 folder)";
  if (f == "param_name")
    return "PARAM_NAME must be one digit 0..9 for a camera, and not empty for a file or folder";
  if (f == "loop_mode")
    return "LOOP_MODE must be 0 (loop) or 1 (stop at the end)";
  if (f == "sx" || f == "sy")
    return (f == "sx" ? std::string("SX") : std::string("SY")) + " must be 0..2047";
  if (f == "xlng" || f == "ylng")
    return (f == "xlng" ? std::string("XLNG") : std::string("YLNG")) + " must be 1..2048";
  if (f == "event_name")
    return "EVENT_NAME cannot name an event (empty parts, '/' or control characters)";
  // Reached for a name not listed above, so a field the library starts to report is still shown by
  // its own name.
  return std::string("bad ") + field;
}

// The record's own checks, with launch's narrower TYPE and its empty PARAM_NAME.
const char* CheckFor(const Lumora2ParamInfo& record, bool launch) {
  // lumora2_param_check judges a record for a send and accepts type 4, so launch has to refuse it
  // beforehand.
  if (launch && record.type == 4)
    return "type";
  if (launch && record.type != 1 && record.param_name[0] == 0) {
    Lumora2ParamInfo named = record;
    lumora2_param_set_text(named.param_name, "x");
    return lumora2_param_check(&named);
  }
  return lumora2_param_check(&record);
}

// Completes a line the caller has begun, as in "taken, but source failed: a.lst: message 136:
// ...". `source` is PARAM_NAME as typed on the command line.
void PrintSourceError(const Lumora2SourceError& error, const char* source) {
  std::printf("source failed: %s: message %d: %s", source, error.message, error.text);
  // The English text is added only when it exists and differs, so a tool that already speaks
  // English is not quoted twice.
  if (error.text_en[0] != '\0' && std::strcmp(error.text_en, error.text) != 0)
    std::printf(" (%s)", error.text_en);
  std::puts("");
}

// Parses the options, reads the record, checks it, and only then starts the program. Each result
// becomes an exit status: 0 ready, 1 timeout, 2 error, 4 source failed, 5 ended without serving.
// Scripts can rely on these numbers, which PrintHelp lists too.
int Launch(int argc, char** argv) {
  Options options;
  std::string problem;
  const Parsed parsed = ParseOptions(argc, argv, "launch", options, problem);
  if (parsed == Parsed::kHelp) {
    PrintHelp("launch");
    return 0;
  }
  // After kBad, first_positional still has its default of 0, so no count is taken from it.
  const int count = parsed == Parsed::kRun ? argc - options.first_positional : 0;
  // An empty `problem` means that the options were good and the number of arguments was not.
  if (parsed == Parsed::kBad || (count != 8 && count != 9))
    return ShortUsage("launch", problem.empty() ? "launch wants 8 or 9 arguments" : problem);
  Lumora2ParamInfo record;
  if (!ReadRecord(argv + options.first_positional, count, record))
    return 2;
  // Checked here although the library checks again, because lumora2_launch would only return
  // LUMORA2_E_ARGUMENT without naming the field.
  if (const char* field = CheckFor(record, true); field != nullptr) {
    std::fprintf(stderr, "lumora2-host: %s\n", FieldProblem(field, true).c_str());
    return 2;
  }
  const char* program = options.program;
  // --program wins over the variable. If neither is set, `program` stays null and the library
  // starts "lumora2" from PATH.
  if (program == nullptr)
    program = std::getenv("LUMORA2_PROGRAM");
  Lumora2LaunchResult result{};
  const int rc =
      lumora2_launch(program, &record, static_cast<int>(options.timeout_ms),
                     options.non_interactive ? LUMORA2_LAUNCH_NON_INTERACTIVE : 0, &result);
  switch (rc) {
    case LUMORA2_OK:
      // After a hand-over, the pid is that of the started process, which has ended, and not that
      // of the lumora2 that serves the record.
      if (result.handed_over)
        std::printf(
            "signalled: lumora2 (pid %d) handed the record over to the running lumora2, "
            "which serves it\n",
            result.pid);
      else
        std::printf("signalled: lumora2 (pid %d) is ready\n", result.pid);
      return 0;
    case LUMORA2_TIMEOUT:
      std::printf(
          "timeout: lumora2 (pid %d) did not signal within %ld ms; it runs on as launched\n",
          result.pid, options.timeout_ms);
      return 1;
    case LUMORA2_E_SOURCE:
      std::printf("signalled: lumora2 (pid %d) runs, but ", result.pid);
      // The third positional argument is PARAM_NAME.
      PrintSourceError(result.source_error, argv[options.first_positional + 2]);
      return 4;
    case LUMORA2_E_ENDED:
      // Status 0 means the tool closed without an error of its own; any other status points the
      // user to the message the tool gave.
      std::printf("ended: lumora2 (pid %d) ended with status %d without serving%s\n", result.pid,
                  result.exit_status,
                  result.exit_status == 0 ? " (closed; no running lumora2 took the record)"
                                          : " (failed: see its message)");
      return 5;
    case LUMORA2_E_START:
      // Null is shown as "lumora2", the name the library tried.
      std::fprintf(stderr, "lumora2-host: could not start %s\n",
                   program != nullptr ? program : "lumora2");
      return 2;
    case LUMORA2_E_EVENT:
      std::fputs(
          "lumora2-host: could not create the event (an event of that name that another "
          "user made?)\n",
          stderr);
      return 2;
    default:
      std::fputs("lumora2-host: bad arguments\n", stderr);
      return 2;
  }
}

// Runs like Launch, but for a lumora2 that is already running. It uses lumora2_param_check
// directly, because a send allows type 4 and needs a PARAM_NAME. Exit status 3 exists only here,
// and 5 does not occur.
int Send(int argc, char** argv) {
  Options options;
  std::string problem;
  const Parsed parsed = ParseOptions(argc, argv, "send", options, problem);
  if (parsed == Parsed::kHelp) {
    PrintHelp("send");
    return 0;
  }
  const int count = parsed == Parsed::kRun ? argc - options.first_positional : 0;
  if (parsed == Parsed::kBad || (count != 8 && count != 9))
    return ShortUsage("send", problem.empty() ? "send wants 8 or 9 arguments" : problem);
  char** words = argv + options.first_positional;
  Lumora2ParamInfo record;
  if (!ReadRecord(words, count, record))
    return 2;
  if (const char* field = lumora2_param_check(&record); field != nullptr) {
    std::fprintf(stderr, "lumora2-host: %s\n", FieldProblem(field, false).c_str());
    return 2;
  }
  Lumora2SendResult result{};
  const int rc =
      lumora2_send(options.title, &record, static_cast<int>(options.timeout_ms), &result);
  switch (rc) {
    case LUMORA2_OK:
      std::puts("ready: lumora2 took the record and serves it");
      return 0;
    case LUMORA2_E_SOURCE:
      // fputs adds no line feed, unlike puts, so PrintSourceError continues the same line.
      std::fputs("taken, but ", stdout);
      PrintSourceError(result.source_error, words[2]);
      return 4;
    case LUMORA2_TIMEOUT:
      // Splits one result into two exit statuses. With `taken` set the tool has the new record and
      // a repeat would send it again (3); without it the record was withdrawn and the tool goes on
      // as before (1).
      if (result.taken) {
        std::printf(
            "taken: lumora2 took the record but did not signal within %ld ms (stand-by did "
            "not start)\n",
            options.timeout_ms);
        return 3;
      }
      std::printf(
          "timeout: lumora2 did not take the record within %ld ms; the record was withdrawn\n",
          options.timeout_ms);
      return 1;
    case LUMORA2_E_NO_WINDOW:
      // With --title the failure can also mean that the window exists but serves another board, so
      // the message names both.
      if (options.title != nullptr)
        std::fprintf(stderr, "lumora2-host: no lumora2 window \"%s\" that serves board %d\n",
                     options.title, record.board);
      else
        std::fprintf(stderr, "lumora2-host: no running lumora2 serves board %d\n", record.board);
      return 2;
    case LUMORA2_E_EVENT:
      std::fputs(
          "lumora2-host: could not create the event (an event of that name that another "
          "user made?)\n",
          stderr);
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

// A number outside 0..2 gets a text as well, so a newer tool's mode still prints.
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

// One line for each topic, with the values starting in the same column. Lines without a value
// print "-" or "off" and are not left out, except the error line, which appears only for a failed
// source.
void PrintStatus(const Lumora2Status& s) {
  std::printf("board        %d (%s)\n", s.board, s.title);
  std::printf("mode         %s, WakeupMode %d: %s\n", s.mode, s.wakeup_mode,
              WakeupText(s.wakeup_mode));
  // The blank before the source is printed only when there is one: "movie /a.avi (failed)", but
  // just "none" without a trailing blank.
  std::printf("source       %s%s%s%s\n", s.source_type, s.source[0] != '\0' ? " " : "", s.source,
              s.source_failed ? " (failed)" : "");
  if (s.source_failed)
    std::printf("error        message %d: %s%s%s%s\n", s.source_error.message, s.source_error.text,
                s.source_error.text_en[0] != '\0' ? " (" : "", s.source_error.text_en,
                s.source_error.text_en[0] != '\0' ? ")" : "");
  // The casts make the arguments match %lld on platforms where int64_t is a long.
  if (s.has_position)
    std::printf("next         %lld of 0..%lld%s%s\n", static_cast<long long>(s.position),
                static_cast<long long>(s.last_position), s.picture[0] != '\0' ? " " : "",
                s.picture);
  else
    std::puts("next         -");
  std::printf("capture      CaptureMode %d, FrameStep %d, input fixed %s\n", s.capture_mode,
              s.frame_step, s.input_fixed ? "yes" : "no");
  std::printf("answered     %llu (%.1f a second over the last 10 s)\n",
              static_cast<unsigned long long>(s.answered), s.answers_per_second);
  if (s.has_last_answer)
    std::printf("last answer  task %d status %d error %d\n", s.last_task_id, s.last_status,
                s.last_error);
  else
    std::puts("last answer  -");
  std::printf("journal      %s", s.journal[0] != '\0' ? s.journal : "off");
  // Printed independently of the path, so losses show even when the answer names no journal.
  if (s.journal_lost > 0)
    std::printf(" (%llu records lost)", static_cast<unsigned long long>(s.journal_lost));
  std::putchar('\n');
}

// Has its own option loop, because status takes no positional arguments: any word that is not a
// known option, or an option without its value, is an error.
int Status(int argc, char** argv) {
  // -1 asks for the first lumora2 found. The option accepts only 0..15, so this value can come
  // only from leaving --board out.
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
      if (!ParseInt(argv[++i], board) || board < 0 || board > 15)
        return ShortUsage("status", BadBoard(argv[i]));
    } else if (arg == "--title" && has_value) {
      title = argv[++i];
    } else if (arg == "--timeout" && has_value) {
      if (!ParseInt(argv[++i], timeout_ms) || timeout_ms < 0)
        return ShortUsage("status", BadTimeout(argv[i]));
    } else if (arg == "--json") {
      json = true;
    } else {
      return ShortUsage("status", "unknown option or missing value: " + std::string(arg));
    }
  }
  Lumora2Status status{};
  // Room for 64 KiB of JSON and its terminator. A longer answer comes back as LUMORA2_E_ARGUMENT.
  std::string text(64 * 1024 + 1, '\0');
  // Only one of `text` and `status` is filled, depending on --json; the output below must choose
  // by the same flag.
  const int rc = json ? lumora2_status_json(title, static_cast<int32_t>(board),
                                            static_cast<int>(timeout_ms), text.data(), text.size())
                      : lumora2_status(title, static_cast<int32_t>(board),
                                       static_cast<int>(timeout_ms), &status);
  // Empty without --board, so the messages read "no running lumora2" or "no running lumora2 for
  // board 3".
  const std::string which = board >= 0 ? " for board " + std::to_string(board) : "";
  switch (rc) {
    case LUMORA2_OK:
      // c_str() makes puts stop at the terminator the library wrote; the rest of the 64 KiB buffer
      // is zeros.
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

// Prints one journal line. Unlike status it needs --board, since task numbers are looked up
// together with a board.
int Journal(int argc, char** argv) {
  long board = -1;
  long task = -1;
  // The limit given by --wait covers the status request that finds the journal as well as the wait
  // for the line.
  long wait_ms = 0;
  // A separate flag, because --task accepts any 32-bit number, -1 included, so no value of `task`
  // can mean "not given".
  bool have_task = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      PrintHelp("journal");
      return 0;
    } else if (arg == "--board" && has_value) {
      if (!ParseInt(argv[++i], board) || board < 0 || board > 15)
        return ShortUsage("journal", BadBoard(argv[i]));
    } else if (arg == "--task" && has_value) {
      if (!ParseInt(argv[++i], task))
        return ShortUsage("journal", Wants("--task", "a number", argv[i]));
      have_task = true;
    } else if (arg == "--wait" && has_value) {
      if (!ParseInt(argv[++i], wait_ms) || wait_ms < 0)
        return ShortUsage("journal", Wants("--wait", "milliseconds, 0 or more", argv[i]));
    } else {
      return ShortUsage("journal", "unknown option or missing value: " + std::string(arg));
    }
  }
  // Tested after the loop, so the two options may come in any order and --help works without them.
  if (board < 0 || !have_task)
    return ShortUsage("journal", "journal wants --board and --task");
  // Holds a line of at most 65535 bytes and its terminator.
  std::string line(64 * 1024, '\0');
  const int rc = lumora2_journal_wait(static_cast<int32_t>(board), static_cast<int32_t>(task),
                                      static_cast<int>(wait_ms), line.data(), line.size());
  switch (rc) {
    case LUMORA2_OK:
      std::puts(line.c_str());
      return 0;
    // Means "not written yet" as far as this command can tell, so it ends with 1 and a script can
    // try again, while the failures below end with 2.
    case LUMORA2_TIMEOUT:
      std::fprintf(stderr, "lumora2-host: no journal line of task %ld within %ld ms\n", task,
                   wait_ms);
      return 1;
    case LUMORA2_E_NO_WINDOW:
      std::fprintf(stderr, "lumora2-host: no running lumora2 for board %ld\n", board);
      return 2;
    case LUMORA2_E_REFUSED:
      std::fprintf(stderr, "lumora2-host: the lumora2 of board %ld keeps no journal\n", board);
      return 2;
    default:
      std::fputs("lumora2-host: bad arguments\n", stderr);
      return 2;
  }
}

}  // namespace

// Picks the handler by the first word and returns its result as the exit status. Handlers get the
// whole argv and start at index 2, so "lumora2-host send --help" is answered by Send, and only a
// --help in first place prints the general help.
int main(int argc, char** argv) {
  // Also keeps argv[1] below from being null.
  if (argc < 2)
    return ShortUsage(nullptr, "which command?");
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
  if (command == "journal")
    return Journal(argc, argv);
  // Reached for any other first word, including an option placed before the command, as in
  // "lumora2-host --timeout 5 send".
  return ShortUsage(nullptr, "unknown command '" + std::string(command) + "'");
}
