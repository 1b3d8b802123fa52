/*
 * Maps board error codes to string numbers and puts a fixed tag line before the loaded text.
 * Opening and enumeration have separate tables because one code can need different texts: 131330
 * gives kDriverNotRunning for an open but kNoKtUnit for an enumeration. Both tables go through the
 * same search, and the text functions build on the string number functions.
 */
#include "board/board_errors.h"

#include <cerrno>

#include "core/system_error.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

struct CodeText {
  std::int32_t code;
  std::uint32_t string_id;
};

constexpr CodeText kOpenTable[] = {
    {131329, string_id::kDriverParameterError},  {131330, string_id::kDriverNotRunning},
    {131331, string_id::kOpenCommandFailed},     {131332, string_id::kBoardCountReadFailed},
    {131333, string_id::kBoardNumberReadFailed}, {131334, string_id::kDuplicateBoardNumber},
    {131335, string_id::kDriverOutOfResources},  {131336, string_id::kBoardLibraryError},
    {131337, string_id::kCommandPortOpenFailed}, {131338, string_id::kFileOpenError},
    {131339, string_id::kBoardFileAccessFailed}, {131340, string_id::kBoardFileTypeError},
    {131341, string_id::kOutOfMemory},           {131342, string_id::kOnBoardSystemFailed},
    {131343, string_id::kBoardFileMismatch},     {131587, string_id::kBoardLibraryError},
};
constexpr CodeText kEnumerationTable[] = {
    {131330, string_id::kNoKtUnit},
    {131331, string_id::kOpenCommandFailed},
    {131332, string_id::kBoardCountReadFailed},
    {131333, string_id::kBoardNumberReadFailed},
    {131334, string_id::kDuplicateBoardNumber},
    {131587, string_id::kBoardLibraryError},
};

// N is deduced from the array, so a new row needs no count changed. A code without a row falls
// back to kDriverError: 131338 gives kFileOpenError from the open table but kDriverError from the
// enumeration table.
template <std::size_t N>
std::uint32_t Find(const CodeText (&table)[N], std::int32_t code) {
  for (const CodeText& entry : table)
    if (entry.code == code)
      return entry.string_id;
  return string_id::kDriverError;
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
  // errno is read here, so call this right after the failing call; another library call in between
  // may change it.
  return ShowSystemError(messages, icon, errno);
}

}  // namespace lumora
