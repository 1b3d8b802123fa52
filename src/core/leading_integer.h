#pragma once
// The tool's one reading of a number in text (command-line arguments, counts and speeds in list
// files, typed answers): leading white space, an optional sign, then decimal digits up to the
// first other character; no digits reads as 0. Values beyond the signed 32-bit range saturate
// to its limits, so they fail every range test, and no input overflows.

#include <cstdint>
#include <limits>
#include <string_view>

namespace lumora {

template <typename Char>
std::int32_t ParseLeadingInteger(std::basic_string_view<Char> text) {
  const auto is_blank = [](Char c) {
    return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
  };
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) {
    negative = text[i] == Char('-');
    ++i;
  }
  // Stop growing once past the 32-bit range.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
    if (magnitude <= kLimit)
      magnitude = magnitude * 10 + (text[i] - Char('0'));
  }
  if (negative)
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                               : static_cast<std::int32_t>(-magnitude);
  return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(magnitude);
}

inline std::int32_t ParseLeadingInteger(std::string_view text) {
  return ParseLeadingInteger<char>(text);
}
inline std::int32_t ParseLeadingInteger(std::u16string_view text) {
  return ParseLeadingInteger<char16_t>(text);
}

}  // namespace lumora
