#pragma once
// The three launch forms and the host form's parameter check.
//   plain form: no arguments, or an empty first argument
//   unit form:  a non-empty first argument (the unit number), fewer than seven arguments
//   host form:  seven or more arguments carrying a parameter record
// The unit and plain forms may carry a folder of pictures as their second argument.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/param_info.h"

namespace lumora {

enum class LaunchForm { kPlain, kUnit, kHost };

// Bits of the host form's parameter check, one per field; 0 = every field valid.
namespace launch_error {
inline constexpr std::uint8_t kBoard = 0x01;
inline constexpr std::uint8_t kType = 0x02;
inline constexpr std::uint8_t kParamName = 0x04;
inline constexpr std::uint8_t kLoopMode = 0x08;
inline constexpr std::uint8_t kSx = 0x10;
inline constexpr std::uint8_t kSy = 0x20;
inline constexpr std::uint8_t kXlng = 0x40;
inline constexpr std::uint8_t kYlng = 0x80;
}  // namespace launch_error

struct CommandLine {
  LaunchForm form = LaunchForm::kPlain;
  // Host form: the parsed record. Unit form: `board` is the unit number. Plain form: initial.
  ParamInfo param = ParamInfo::Initial();
  std::uint8_t launch_error = 0;
  // Unit and plain forms: the non-empty second argument, when it fits a 260-unit field.
  std::optional<std::u16string> folder;
  // Unit and plain forms: the second argument had 260 units or more and was refused rather
  // than cut, since a cut path would name another folder.
  bool folder_too_long = false;
};

// `arguments` are the arguments after the program name; an empty argument is an argument.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

// argv (UTF-8 on Linux) as UTF-16 arguments, without the program name.
std::vector<std::u16string> ArgumentsFromArgv(int argc, const char* const* argv);

// The numeric reading of an argument: leading white space, an optional sign, then decimal
// digits up to the first other character; no digits reads as 0. Values beyond the signed
// 32-bit range saturate to its limits, so they fail every range test the tool makes.
std::int32_t ReadNumberArgument(std::u16string_view text);

}  // namespace lumora
