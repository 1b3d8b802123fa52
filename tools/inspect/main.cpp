// lumora2-inspect: shows what the tool would make of a list, folder, picture, movie or camera.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "inspect_command.h"

namespace lumora::inspect {

std::vector<InspectCommand>& InspectCommands() {
  static std::vector<InspectCommand> commands;
  return commands;
}

namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: lumora2-inspect COMMAND [ARGS]\n");
  for (const InspectCommand& c : InspectCommands())
    std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace
}  // namespace lumora::inspect

int main(int argc, char** argv) {
  using namespace lumora::inspect;
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const InspectCommand& c : InspectCommands()) {
    if (std::strcmp(argv[1], c.name) == 0)
      return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "lumora2-inspect: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
