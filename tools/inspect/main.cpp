// lumora2-inspect: shows what the tool would make of a list, folder, picture, movie or camera.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/settings_store.h"
#include "inspect_command.h"
#include "lumora_version.h"
#include "resources/resource_module.h"

namespace lumora::inspect {

std::vector<InspectCommand>& InspectCommands() {
  static std::vector<InspectCommand> commands;
  return commands;
}

namespace {

bool IsHelp(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// --help: every command with its options, on standard output.
void PrintHelp() {
  std::printf("usage: lumora2-inspect COMMAND [ARGS]\n");
  for (const InspectCommand& c : InspectCommands())
    std::printf("  %s\n", c.usage);
  std::printf(
      "lumora2-inspect COMMAND --help shows one command; lumora2-inspect --version the version.\n");
}

// A bad command line: the commands' names only, on standard error.
int ShortUsage() {
  std::fprintf(stderr, "usage: lumora2-inspect COMMAND [ARGS]   COMMAND:");
  for (const InspectCommand& c : InspectCommands())
    std::fprintf(stderr, " %s", c.name);
  std::fprintf(stderr, "\nTry 'lumora2-inspect --help'.\n");
  return 2;
}

int ReadLanguageSetting() {
  const SettingsStore store(SettingsLocations::FromEnvironment());
  return ReadLanguage(store);
}

}  // namespace
}  // namespace lumora::inspect

int main(int argc, char** argv) {
  using namespace lumora::inspect;
  if (argc < 2)
    return ShortUsage();
  if (IsHelp(argv[1])) {
    PrintHelp();
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("lumora2-inspect (Lumora2) %s\n", LUMORA2_VERSION);
    return 0;
  }
  // The messages the tool would show, in the language the tool shows them ("Lang" 1: English).
  if (ReadLanguageSetting() == 1 && lumora::LoadEnglishResourceModule() != 0)
    std::fprintf(stderr, "lumora2-inspect: the English texts (%s) cannot be loaded\n",
                 lumora::kEnglishModuleFile);
  for (const InspectCommand& c : InspectCommands()) {
    if (std::strcmp(argv[1], c.name) != 0)
      continue;
    for (int i = 2; i < argc; ++i) {
      if (IsHelp(argv[i])) {
        std::printf("usage: lumora2-inspect %s\n", c.usage);
        return 0;
      }
    }
    return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "lumora2-inspect: unknown command '%s'\n", argv[1]);
  return ShortUsage();
}
