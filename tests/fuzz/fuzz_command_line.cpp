// Any arguments: the command line is parsed without reading or writing past a field, and what it
// accepts fits the record. The input is split into arguments at NUL bytes, as UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> storage(1, "lumora2");
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      storage.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  storage.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& s : storage)
    argv.push_back(s.c_str());

  const auto arguments = lumora::ArgumentsFromArgv(static_cast<int>(argv.size()), argv.data());
  const lumora::CommandLine line = lumora::ParseCommandLine(arguments);
  // With seven or eight arguments the missing fields keep their initial zero, so the ranges
  // hold only when all nine were given.
  if (line.form == lumora::LaunchForm::kHost && line.launch_error == 0 && arguments.size() >= 9) {
    const lumora::ParamInfo& p = line.param;
    if (p.board < 0 || p.board > 15 || p.xlng < 1 || p.xlng > 2048 || p.ylng < 1 || p.ylng > 2048 ||
        p.sx < 0 || p.sx > 2047 || p.sy < 0 || p.sy > 2047)
      std::abort();
  }
  if (line.folder && line.folder->size() >= lumora::kTextFieldUnits)
    std::abort();
  const lumora::ParamInfo::Bytes bytes = line.param.ToBytes();
  if (!(lumora::ParamInfo::FromBytes(bytes) == line.param))
    std::abort();
  return 0;
}
