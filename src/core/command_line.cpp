/*
 * Turns the launch arguments into a CommandLine, choosing the form by their number and by whether
 * the first is empty. Seven or more go to ParseHostForm, which checks each field separately and
 * collects an error bit for each one that fails, so a single pass reports every bad field. Fewer
 * arguments give a unit number and a folder, either of which may be absent. ArgumentsFromArgv
 * prepares the list from argv.
 */
#include "core/command_line.h"

#include <algorithm>

#include "core/leading_integer.h"
#include "core/text_convert.h"

namespace lumora {
namespace {

// With seven arguments the record is read up to xlng; ylng and the event name then keep their
// initial values and set no error. Arguments after the ninth are ignored.
constexpr std::size_t kHostFormMinArguments = 7;
constexpr std::size_t kHostFormArguments = 9;

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

// An argument that does not fit a 260-unit field is never copied through one.
bool FitsField(std::u16string_view text) {
  // Strictly less, so the longest text that fits has 259 units.
  return text.size() < kTextFieldUnits;
}

// Ties a record field to its inclusive range and to the error bit set when the argument falls
// outside it.
struct NumericField {
  std::int32_t ParamInfo::*field;
  std::int32_t low;
  std::int32_t high;
  std::uint8_t bit;
};

// Arguments 4 to 8, in order.
constexpr NumericField kTrailingNumbers[] = {
    {&ParamInfo::loop_mode, 0, 1, launch_error::kLoopMode},
    {&ParamInfo::sx, 0, 2047, launch_error::kSx},
    {&ParamInfo::sy, 0, 2047, launch_error::kSy},
    {&ParamInfo::xlng, 1, 2048, launch_error::kXlng},
    {&ParamInfo::ylng, 1, 2048, launch_error::kYlng},
};

void ParseHostForm(const std::vector<std::u16string>& arguments, CommandLine& out) {
  ParamInfo& param = out.param;
  const std::size_t count = std::min(arguments.size(), kHostFormArguments);
  // Takes the argument's number counted from 1 and gives null past the last one supplied, which
  // the callers treat as absent and not as an error.
  auto argument = [&](std::size_t number) -> const std::u16string* {
    return number <= count ? &arguments[number - 1] : nullptr;
  };

  if (const auto* text = argument(1)) {
    // Text without digits reads as 0, so an empty argument selects board 0, while an empty type
    // below fails its range of 1 to 3.
    const std::int32_t board = ReadNumberArgument(*text);
    if (FitsField(*text) && InRange(board, 0, 15)) {
      param.board = board;
    } else {
      out.launch_error |= launch_error::kBoard;
    }
  }

  // Stays false when the type is missing or invalid; the name is then checked for length only.
  bool camera = false;
  if (const auto* text = argument(2)) {
    const std::int32_t type = ReadNumberArgument(*text);
    if (FitsField(*text) && InRange(type, 1, 3)) {
      param.type = static_cast<SourceType>(type);
      camera = param.type == SourceType::kCamera;
    } else {
      out.launch_error |= launch_error::kType;
    }
  }

  if (const auto* text = argument(3)) {
    // Copied before the camera test, valid or not; too long to copy is itself invalid.
    if (!SetFieldText(param.param_name, *text)) {
      out.launch_error |= launch_error::kParamName;
    } else if (camera && !(text->size() == 1 && (*text)[0] >= u'0' && (*text)[0] <= u'9')) {
      // A camera is named by one digit: "3" passes, while "12" sets the bit although it is already
      // in the record.
      out.launch_error |= launch_error::kParamName;
    }
  }

  for (std::size_t i = 0; i < std::size(kTrailingNumbers); ++i) {
    // Index 0 is argument 4. An sx of 2048 sets bit 0x10 and leaves param.sx at its initial value;
    // the later numbers are still checked.
    const auto* text = argument(4 + i);
    if (text == nullptr)
      break;
    const NumericField& f = kTrailingNumbers[i];
    const std::int32_t value = ReadNumberArgument(*text);
    if (FitsField(*text) && InRange(value, f.low, f.high)) {
      param.*f.field = value;
    } else {
      out.launch_error |= f.bit;
    }
  }

  // No bit of its own: a name too long for the field leaves it empty, and an empty event
  // name cannot be opened, so start-up stops there with its own message.
  if (const auto* text = argument(9))
    SetFieldText(param.event_name, *text);
}

}  // namespace

std::int32_t ReadNumberArgument(std::u16string_view text) {
  return ParseLeadingInteger(text);
}

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments) {
  CommandLine out;
  if (arguments.size() >= kHostFormMinArguments) {
    out.form = LaunchForm::kHost;
    ParseHostForm(arguments, out);
    return out;
  }
  // An empty first argument keeps the plain form but still holds its place, so a folder can follow
  // it.
  if (!arguments.empty() && !arguments[0].empty()) {
    out.form = LaunchForm::kUnit;
    out.param.board = ReadNumberArgument(arguments[0]);
  }
  if (arguments.size() >= 2 && !arguments[1].empty()) {
    if (FitsField(arguments[1])) {
      out.folder = arguments[1];
    } else {
      out.folder_too_long = true;
    }
  }
  return out;
}

std::vector<std::u16string> ArgumentsFromArgv(int argc, const char* const* argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(ToUtf16(argv[i]));
  return arguments;
}

}  // namespace lumora
