// kt410-boardd: the board emulator service. See the README section "Board emulator".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board_config.h"
#include "board_service.h"

namespace {

// Written by the signal handler and read by Run through a reference; volatile makes the loop load
// it afresh on each test.
volatile int g_stop = 0;
// Sets a flag and no more, as few functions may be called from a signal handler.
extern "C" void OnStopSignal(int) {
  g_stop = 1;
}

// Above 16777216 a float holds only even integers; this one is even, so it is stored exactly.
constexpr float kDefaultLibraryVersion = 16974848.0f;  // 1.3.1.0: writes YUY2 pictures
constexpr const char* kDefaultProductVersion = "1, 5, 0, 0";

constexpr char kSynopsis[] =
    "usage: kt410-boardd [--boards 0,2] [--images SPEC] [--socket PATH]\n"
    "                    [--library-version NUMBER] [--product-version TEXT]\n";

// --help: the synopsis and every option with its default, on standard output.
void PrintHelp() {
  std::fputs(kSynopsis, stdout);
  std::printf(
      "  --boards           board numbers attached (default 0)\n"
      "  --images           ID:WxH:KIND[:ELEMENTS],... (default %s)\n"
      "  --socket           socket path (default $LUMORA2_BOARD_SOCKET, else\n"
      "                     $XDG_RUNTIME_DIR/lumora2/kt410-boardd.sock, else\n"
      "                     /tmp/lumora2-<uid>/kt410-boardd.sock)\n"
      "  --library-version  what IPLibVersion reports, a number (default %.0f, which is\n"
      "                     1.3.1.0: the board writes YUY2 pictures; below 16974592 it\n"
      "                     does not)\n"
      "  --product-version  the driver's product version text (default \"%s\")\n",
      kt410sim::kDefaultImages, static_cast<double>(kDefaultLibraryVersion),
      kDefaultProductVersion);
}

// A bad command line: the synopsis, on standard error.
int Usage() {
  // Exit code 2 marks a bad command line, while 1 means the service could not start.
  std::fputs(kSynopsis, stderr);
  std::fputs("Try 'kt410-boardd --help'.\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string boards = "0";
  std::string images = kt410sim::kDefaultImages;
  std::string socket_path = kt410sim::SocketPath();
  float version = kDefaultLibraryVersion;
  std::string product = kDefaultProductVersion;
  // Read before the options, so --library-version overrides it. A variable that is set but empty
  // counts as unset.
  if (const char* env = std::getenv("LUMORA2_BOARD_LIBRARY_VERSION"); env != nullptr && *env)
    version = std::strtof(env, nullptr);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    // Every option except help takes a value, so one at the end of the line is refused before argv
    // is read past it.
    if (i + 1 >= argc)
      return Usage();
    const std::string value = argv[++i];
    if (arg == "--boards")
      boards = value;
    else if (arg == "--images")
      images = value;
    else if (arg == "--socket")
      socket_path = value;
    else if (arg == "--library-version")
      version = std::strtof(value.c_str(), nullptr);
    else if (arg == "--product-version")
      product = value;
    else
      return Usage();
  }
  kt410sim::ServiceConfig config;
  config.socket_path = socket_path;
  const auto board_list = kt410sim::ParseBoards(boards);
  if (!board_list) {
    std::fprintf(stderr, "kt410-boardd: bad --boards \"%s\"\n", boards.c_str());
    return Usage();
  }
  config.boards = *board_list;
  // Also receives the address of memory_size, from which the service sizes each board's memory.
  const auto image_list = kt410sim::ParseImages(images, &config.memory_size);
  if (!image_list) {
    std::fprintf(stderr, "kt410-boardd: bad --images \"%s\"\n", images.c_str());
    return Usage();
  }
  config.images = *image_list;
  // Copies the bit pattern without converting it: 16974848.0 becomes 0x4B818200.
  std::memcpy(&config.library_version_bits, &version, sizeof(version));
  config.product_version = product;

  // Zeroed, so no flags are set. A signal makes a blocked poll return, and Run then sees the flag.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Sending to a client that has hung up then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  // config is moved from here on, so the message below uses the local strings.
  kt410sim::BoardService service(std::move(config));
  if (!service.Listen())
    return 1;
  std::fprintf(stderr, "kt410-boardd: serving boards %s on %s\n", boards.c_str(),
               socket_path.c_str());
  // Returns on a stop signal or when poll fails. The service's destructor then closes the clients
  // and removes the socket file.
  service.Run(g_stop);
  return 0;
}
