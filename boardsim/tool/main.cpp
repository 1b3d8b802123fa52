// kt410-board: drives kt410-boardd. See `kt410-board help` and the README section
// "Board emulator".
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "protocol.h"
#include "qm720mul.h"

namespace {

using kt410sim::Header;
using kt410sim::Op;

// One command: its name, its options and how it is written in the usage.
struct CommandSpec {
  // Matched exactly against the command word. main checks the rest of the command line against the
  // lists below, so a new option has to be entered here before a command can read it.
  const char* name;
  // Names are kept without the leading dashes, which main strips before it searches these lists.
  std::vector<std::string> values;    // options that take a value
  std::vector<std::string> flags;     // options without a value
  std::vector<std::string> required;  // options that must be given
  std::size_t positional;             // words besides the options (all required)
  // Empty for up, whose line is part of down's text.
  const char* usage;                  // the command's lines of the usage
};

// Built once on first use and never changed, so the pointers that FindCommand returns stay valid
// and PrintUsage can tell entries apart by address.
const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"ping",
       {},
       {},
       {},
       0,
       "  ping                                  exit 0 when the emulator answers\n"},
      {"boards",
       {},
       {},
       {},
       0,
       "  boards                                show the boards and their images\n"},
      {"signal",
       {"board", "image", "count", "rate", "timeout"},
       {"no-wait", "json"},
       {"board", "image"},
       0,
       "  signal --board B --image I [--count N] [--rate R] [--timeout MS] [--no-wait]\n"
       "         [--json]                       raise task signals for board image I; by\n"
       "                                        default wait for each answer and print: task T\n"
       "                                        status S error E (--no-wait: task T raised;\n"
       "                                        --json: one JSON object a line, {\"task\":T,\n"
       "                                        \"status\":S,\"error\":E} or {\"task\":T,\n"
       "                                        \"raised\":true}); --rate: R signals a second\n"
       "                                        (default: each at once); --timeout: give up on\n"
       "                                        an answer after MS (default 10000, the same as\n"
       "                                        the global --timeout)\n"},
      {"close-request",
       {"board"},
       {"no-wait"},
       {"board"},
       0,
       "  close-request --board B [--no-wait]   raise a task signal asking the tool to close\n"},
      {"down",
       {"board"},
       {},
       {},
       0,
       "  down --board B | up --board B         take a board down (waits fail) and up again\n"},
      {"up", {"board"}, {}, {}, 0, ""},
      {"fail-open",
       {"board", "code", "times"},
       {"listener"},
       {},
       0,
       "  fail-open --board B --code C [--times N] [--listener]\n"
       "                                        make opens fail with code C (0 clears; N times;\n"
       "                                        --listener: only listener opens)\n"},
      {"dump",
       {"board", "image"},
       {"rgb"},
       {"board", "image"},
       1,
       "  dump --board B --image I [--rgb] FILE write an image or plane to FILE (.png or .bmp);\n"
       "                                        --rgb composes a colour image from its planes\n"},
      {"log",
       {},
       {"clear", "take"},
       {},
       0,
       "  log [--clear | --take]                print the log (or clear it; --take: print it\n"
       "                                        and clear it in one step, losing no line)\n"},
  };
  return commands;
}

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : Commands())
    if (name == command.name)
      return &command;
  return nullptr;
}

// The usage lines of `command` (up and down share theirs), or of every command.
void PrintUsage(std::FILE* out, const CommandSpec* command) {
  std::fputs("usage: kt410-board [--socket PATH] [--timeout MS] COMMAND [options]\n", out);
  // The global options are explained only in the full usage, not in that of a single command.
  if (command == nullptr)
    std::fputs(
        "  --timeout MS                          give up on the emulator (connecting, and each\n"
        "                                        answer, also a task's) after MS (default 10000)\n",
        out);
  for (const CommandSpec& c : Commands()) {
    // Asking for up also lets down's entry through, because up's own text is empty; asking for
    // down matches by address alone.
    if (command == nullptr || &c == command ||
        (std::strcmp(command->name, "up") == 0 && std::strcmp(c.name, "down") == 0))
      std::fputs(c.usage, out);
  }
}

// A bad command line: the usage of `command` (of every command when null), on standard error.
int ShortUsage(const CommandSpec* command) {
  PrintUsage(stderr, command);
  std::fputs("Try 'kt410-board --help'.\n", stderr);
  // Status 2 marks a bad command line; an emulator that is absent, silent or refuses gives 1.
  return 2;
}

// Connection passes this to Connect when it is constructed, so both --timeout forms have to be
// read before then.
int g_timeout_ms = 10000;

int Fail(const char* what) {
  std::fprintf(stderr, "kt410-board: %s\n", what);
  return 1;
}

// Flags are stored with the value "1", so Has answers for both sorts of option. A repeated option
// keeps its last value.
struct Options {
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  bool Has(const std::string& key) const { return values.count(key) != 0; }
  long Number(const std::string& key, long fallback) const {
    const auto found = values.find(key);
    // Base 0 accepts hexadecimal, so an error code can be typed as 0x20101 or as 131329; a leading
    // 0 means octal, so 010 is 8. Text without a number reads as 0, not as the fallback.
    return found == values.end() ? fallback : std::strtol(found->second.c_str(), nullptr, 0);
  }
};

// Owns the descriptor and is handed around by reference, as a copy would close it twice. ok has to
// be checked before the first Call.
class Connection {
 public:
  explicit Connection(const std::string& path) : fd_(kt410sim::Connect(path, g_timeout_ms)) {}
  ~Connection() {
    if (fd_ >= 0)
      close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::optional<kt410sim::Message> Call(const Header& request) {
    return kt410sim::Call(fd_, request);
  }
  // Fetches a further part of a reply that comes in several messages, without sending a new
  // request; Log needs this.
  std::optional<kt410sim::Message> Receive() { return kt410sim::Receive(fd_); }

 private:
  int fd_;
};

// Sends one request of up to four words and turns the reply into an exit status. The operation
// decides what the words mean: for kAdminLogTaken, the one called board is a value from the log
// reply.
int Simple(Connection& connection, Op op, std::int32_t board, std::int32_t a = 0,
           std::int32_t b = 0, std::int32_t c = 0) {
  Header request = kt410sim::Request(op);
  request.words[0] = board;
  request.words[1] = a;
  request.words[2] = b;
  request.words[3] = c;
  const auto reply = connection.Call(request);
  if (!reply)
    return Fail("the emulator did not answer in time");
  if (reply->header.status != 0) {
    std::fprintf(stderr, "kt410-board: refused, code %d\n", reply->header.error);
    return 1;
  }
  return 0;
}

// Serves both signal (request_word 0) and close-request (1). The latter accepts no count, rate or
// image, so the defaults give one signal at once, for image 0.
int Signal(Connection& connection, const Options& options, std::int32_t request_word) {
  const long count = options.Number("count", 1);
  // A steady rate: signal i is raised at start + i / rate, however long the answers took.
  const double rate =
      options.Has("rate") ? std::strtod(options.values.at("rate").c_str(), nullptr) : 0.0;
  const auto start = std::chrono::steady_clock::now();
  const bool wait = !options.Has("no-wait");
  const bool json = options.Has("json");
  Header request = kt410sim::Request(Op::kAdminSignal);
  request.words[0] = static_cast<std::int32_t>(options.Number("board", 0));
  request.words[1] = static_cast<std::int32_t>(options.Number("image", 0));
  request.words[2] = request_word;
  // Tells the emulator whether to hold its reply until the task has been answered; the words of
  // the reply are read accordingly below.
  request.words[3] = wait ? 1 : 0;
  for (long i = 0; i < count; ++i) {
    // With a rate of 4, signal 3 is due 0.75 s after the start. When answers were slow the due
    // time has already passed, sleep_until returns at once, and the signals catch up with the
    // schedule.
    if (rate > 0)
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(i) / rate)));
    const auto reply = connection.Call(request);
    if (!reply) {
      std::fprintf(stderr, "kt410-board: no answer within %d ms\n", g_timeout_ms);
      return 1;
    }
    // Tested before the general failure because it concerns the board's queue rather than a task:
    // it goes to standard error with advice, whereas a failed task is printed on standard output
    // like the other results.
    if (reply->header.status != 0 && reply->header.error == QM_ERR_QUEUE_FULL) {
      std::fprintf(stderr,
                   "kt410-board: refused: the board already holds the most task signals not "
                   "yet delivered (code %d); wait for the tool to take them\n",
                   reply->header.error);
      return 1;
    }
    const std::int32_t* words = reply->header.words;
    if (reply->header.status != 0) {
      std::printf(json ? "{\"task\":%d,\"failed\":%d}\n" : "task %d failed code %d\n", words[0],
                  reply->header.error);
      std::fflush(stdout);
      return 1;
    }
    if (wait)
      std::printf(
          json ? "{\"task\":%d,\"status\":%d,\"error\":%d}\n" : "task %d status %d error %d\n",
          words[0], words[1], words[2]);
    else
      std::printf(json ? "{\"task\":%d,\"raised\":true}\n" : "task %d raised\n", words[0]);
    // Flushed line by line, so that a program reading through a pipe sees each result as it
    // happens and not when a buffer fills.
    std::fflush(stdout);
  }
  return 0;
}

int Dump(Connection& connection, const Options& options) {
  Header request = kt410sim::Request(Op::kAdminMap);
  request.words[0] = static_cast<std::int32_t>(options.Number("board", 0));
  // One reply brings everything needed: the memory's descriptor, its size in words[0] and the
  // image table in the payload.
  const auto reply = connection.Call(request);
  if (!reply || reply->header.status != 0 || reply->fd < 0)
    return Fail("cannot map the board memory");
  const auto size = static_cast<std::size_t>(reply->header.words[0]);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, reply->fd, 0);
  // The mapping stays valid without the descriptor, so this one close serves success and failure
  // alike.
  close(reply->fd);
  if (mapped == MAP_FAILED)
    return Fail("cannot map the board memory");
  const auto* memory = static_cast<const std::uint8_t*>(mapped);
  const auto images = kt410sim::ImagesFromPayload(reply->payload);
  const auto id = static_cast<std::int32_t>(options.Number("image", 0));
  const kt410sim::ImageEntry* image = kt410sim::FindImage(images, id);
  int result = 0;
  // Returns null when the table has no such plane; the colour loop then fills that channel with 0.
  auto plane_pixels = [&](std::int32_t plane_id) -> const std::uint8_t* {
    const kt410sim::ImageEntry* plane = kt410sim::FindImage(images, plane_id);
    return plane != nullptr ? memory + plane->offset : nullptr;
  };
  // The image must end within the mapping before a pixel of it is read. The terms are widened to
  // size_t first, because width times height may not fit in 32 bits.
  if (image == nullptr ||
      static_cast<std::size_t>(image->offset) +
              static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) >
          size) {
    result = Fail("no such image");
  } else {
    QImage out;
    const std::uint8_t* first = memory + image->offset;
    if (options.Has("rgb")) {
      if (image->kind != 4) {
        munmap(mapped, size);
        return Fail("--rgb needs a colour image (kind 4)");
      }
      const std::uint8_t* g = plane_pixels(image->first_plane);
      const std::uint8_t* b = plane_pixels(image->second_plane);
      // A colour image holds its red samples itself, with green and blue in its companion planes;
      // all three are read at the same index.
      out = QImage(image->width, image->height, QImage::Format_RGB888);
      for (int y = 0; y < image->height; ++y) {
        // Each line is asked for separately because QImage pads lines to a multiple of 4 bytes: at
        // width 5, RGB888 takes 16 bytes a line, not 15.
        std::uint8_t* line = out.scanLine(y);
        for (int x = 0; x < image->width; ++x) {
          // Board rows follow each other without padding, so at width 640 the pixel x 2, y 3 is at
          // 3 * 640 + 2 = 1922.
          const std::size_t i = static_cast<std::size_t>(y) * image->width + x;
          line[3 * x] = first[i];
          line[3 * x + 1] = g != nullptr ? g[i] : 0;
          line[3 * x + 2] = b != nullptr ? b[i] : 0;
        }
      }
    } else {
      out = QImage(image->width, image->height, QImage::Format_Grayscale8);
      // Copied row by row for the same reason: the board's rows are packed, those of QImage are
      // padded.
      for (int y = 0; y < image->height; ++y)
        std::memcpy(out.scanLine(y), first + static_cast<std::size_t>(y) * image->width,
                    static_cast<std::size_t>(image->width));
    }
    // QImage picks the format from the file name's suffix. A failure sets only the result, so the
    // mapping is still released below.
    if (!out.save(QString::fromStdString(options.positional[0])))
      result = Fail("cannot write the file");
  }
  munmap(mapped, size);
  return result;
}

// The outer loop sends requests, the inner one reads the parts of one reply. With --take each
// batch is confirmed before the next is requested; without it nothing is removed, and the count of
// printed lines serves as the starting point.
int Log(Connection& connection, const Options& options) {
  if (options.Has("clear"))
    return Simple(connection, Op::kAdminClearLog, 0);
  const bool take = options.Has("take");
  std::int32_t printed = 0;
  for (;;) {
    kt410sim::Header request = kt410sim::Request(Op::kAdminLog);
    request.words[0] = take ? 1 : 0;
    // After 500 printed lines a plain log asks from 500 on. A take asks from 0 every time, because
    // the lines already confirmed are gone from the front.
    request.words[1] = take ? 0 : printed;
    auto reply = connection.Call(request);
    // Status 1 announces another part. After the loop, reply holds the last part, whose words
    // decide what happens next, or is empty if the connection failed midway.
    for (; reply; reply = connection.Receive()) {
      std::fwrite(reply->payload.data(), 1, reply->payload.size(), stdout);
      printed += reply->header.words[1];
      if (reply->header.status != 1)
        break;
    }
    if (!reply)
      return Fail("the emulator did not answer");
    // Taken only once they are out: the emulator removes them when told so.
    if (take && reply->header.words[1] > 0) {
      // fwrite may only have filled a buffer, so the flush shows whether the lines really went
      // out. If it fails, the confirmation is not sent and the emulator keeps them.
      if (std::fflush(stdout) != 0)
        return Fail("cannot write the log");
      // words[2] and words[3] go back unchanged to tell the emulator which lines were taken.
      if (Simple(connection, Op::kAdminLogTaken, reply->header.words[2], reply->header.words[3]) !=
          0)
        return 1;
    }
    if (reply->header.words[0] == 0)
      return 0;  // else more lines remain: the next request has them
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string socket_path = kt410sim::SocketPath();
  int i = 1;
  // Takes the global options in either order, but only ahead of the command. One that lacks its
  // value is not matched here and ends up reported as an unknown command.
  for (;;) {
    if (i + 1 < argc && std::strcmp(argv[i], "--socket") == 0) {
      socket_path = argv[i + 1];
      i += 2;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--timeout") == 0) {
      g_timeout_ms = std::atoi(argv[i + 1]);
      // atoi gives 0 for text that is no number, so this refuses such text as well as zero and
      // negative times.
      if (g_timeout_ms <= 0)
        return ShortUsage(nullptr);
      i += 2;
    } else {
      break;
    }
  }
  if (i >= argc)
    return ShortUsage(nullptr);
  if (std::strcmp(argv[i], "help") == 0 || std::strcmp(argv[i], "--help") == 0 ||
      std::strcmp(argv[i], "-h") == 0) {
    PrintUsage(stdout, nullptr);
    return 0;
  }
  const std::string command = argv[i++];
  const CommandSpec* spec = FindCommand(command);
  if (spec == nullptr) {
    std::fprintf(stderr, "kt410-board: unknown command '%s'\n", command.c_str());
    return ShortUsage(nullptr);
  }
  // Every word is checked before the emulator is asked anything.
  const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  Options options;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help wins over mistakes later on the line, since it is answered before the remaining words
    // are looked at.
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout, spec);
      return 0;
    }
    if (arg.rfind("--", 0) == 0) {
      const std::string key = arg.substr(2);
      if (listed(spec->flags, key)) {
        options.values[key] = "1";
      } else if (listed(spec->values, key) && i + 1 < argc) {
        // The next word is taken as it stands, even if it begins with dashes, so --image -1 works.
        // When no word follows, the option falls through to the error below.
        options.values[key] = argv[++i];
      } else {
        std::fprintf(stderr, "kt410-board %s: bad option '%s'\n", spec->name, arg.c_str());
        return ShortUsage(spec);
      }
    } else {
      // A word with a single dash also lands here, and for commands that take no arguments the
      // count below then refuses it.
      options.positional.push_back(arg);
    }
  }
  for (const std::string& key : spec->required) {
    if (!options.Has(key)) {
      std::fprintf(stderr, "kt410-board %s: --%s is needed\n", spec->name, key.c_str());
      return ShortUsage(spec);
    }
  }
  if (options.positional.size() != spec->positional) {
    std::fprintf(stderr, "kt410-board %s: wrong number of arguments\n", spec->name);
    return ShortUsage(spec);
  }
  // Replaces the global value given before the command; it has to happen before the connection is
  // made.
  if (options.Has("timeout")) {
    g_timeout_ms = std::atoi(options.values.at("timeout").c_str());
    if (g_timeout_ms <= 0)
      return ShortUsage(spec);
  }
  // Written as "not greater than 0" so that nan, which strtod accepts, is refused along with zero,
  // negative rates and plain text.
  if (options.Has("rate") && !(std::strtod(options.values.at("rate").c_str(), nullptr) > 0))
    return ShortUsage(spec);
  Connection connection(socket_path);
  if (!connection.ok()) {
    std::fprintf(stderr, "kt410-board: no emulator on %s\n", socket_path.c_str());
    return 1;
  }
  // Reads as 0 when --board is absent, which the table allows for down, up and fail-open.
  const auto board = static_cast<std::int32_t>(options.Number("board", 0));
  // Any reply with status 0 counts as alive; the board list it carries is ignored.
  if (command == "ping")
    return Simple(connection, Op::kEnumerate, 0);
  if (command == "boards") {
    const auto reply = connection.Call(kt410sim::Request(Op::kAdminList));
    if (!reply)
      return Fail("the emulator did not answer");
    std::fwrite(reply->payload.data(), 1, reply->payload.size(), stdout);
    return 0;
  }
  if (command == "signal")
    return Signal(connection, options, 0);
  if (command == "close-request")
    return Signal(connection, options, 1);
  if (command == "down")
    return Simple(connection, Op::kAdminDown, board);
  if (command == "up")
    return Simple(connection, Op::kAdminUp, board);
  // Without --code this sends 0, which clears an earlier setting; without --times it sends 0 as
  // the number of times.
  if (command == "fail-open")
    return Simple(
        connection, Op::kAdminFailOpen, board, static_cast<std::int32_t>(options.Number("code", 0)),
        static_cast<std::int32_t>(options.Number("times", 0)), options.Has("listener") ? 1 : 0);
  if (command == "dump")
    return Dump(connection, options);
  return Log(connection, options);  // the last command of the table
}
