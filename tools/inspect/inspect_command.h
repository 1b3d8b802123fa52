#pragma once
// lumora2-inspect: one subcommand per file. A file registers its subcommand with a static
// InspectCommandRegistration; main() dispatches by name.

#include <string>
#include <vector>

namespace lumora::inspect {

struct InspectCommand {
  const char* name;                                  // first argument, e.g. "movie"
  const char* usage;                                 // one line shown by --help
  int (*run)(const std::vector<std::string>& args);  // args after the name; returns exit code
};

std::vector<InspectCommand>& InspectCommands();

struct InspectCommandRegistration {
  explicit InspectCommandRegistration(InspectCommand command) {
    InspectCommands().push_back(command);
  }
};

}  // namespace lumora::inspect
