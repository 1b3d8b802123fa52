#include "board/board_errors.h"

#include <cerrno>

#include "core/system_error.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

struct CodeText {
  std::int32_t code;
  std::uint32_t string_id;
};

constexpr CodeText kOpenTable[] = {
    {131329, 177}, {131330, 179}, {131331, 170}, {131332, 171}, {131333, 172}, {131334, 173},
    {131335, 178}, {131336, 174}, {131337, 186}, {131338, 180}, {131339, 183}, {131340, 181},
    {131341, 184}, {131342, 185}, {131343, 182}, {131587, 174},
};
constexpr CodeText kEnumerationTable[] = {
    {131330, 169}, {131331, 170}, {131332, 171}, {131333, 172}, {131334, 173}, {131587, 174},
};
constexpr std::uint32_t kOtherDriverError = 175;

template <std::size_t N>
std::uint32_t Find(const CodeText (&table)[N], std::int32_t code) {
  for (const CodeText& entry : table)
    if (entry.code == code)
      return entry.string_id;
  return kOtherDriverError;
}

}  // namespace

std::uint32_t OpenFailureStringId(std::int32_t code) {
  return Find(kOpenTable, code);
}
std::uint32_t EnumerationFailureStringId(std::int32_t code) {
  return Find(kEnumerationTable, code);
}

std::string OpenFailureText(std::int32_t code) {
  return "[ OpenIPDev ]\n" + LoadString(OpenFailureStringId(code));
}

std::string EnumerationFailureText(std::int32_t code) {
  return "[ EnumAttachIPDev ]\n" + LoadString(EnumerationFailureStringId(code));
}

int ShowSystemError(MessagePort& messages, MessageIcon icon) {
  return ShowSystemError(messages, icon, errno);
}

}  // namespace lumora
