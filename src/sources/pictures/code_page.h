#pragma once
// The 8-bit code pages that image list files use for their path lines. The tool's text locale
// (chosen at start-up) decides which one: code page 932 (Shift_JIS, Japanese) or 1252 (English).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

enum class TextLocale {
  kJapanese,  // code page 932
  kEnglish,   // code page 1252
};

// The text locale that the "Lang" setting chooses at start-up: 0 Japanese; any other value
// English, also 2, which sets English texts without loading the English resource set.
constexpr TextLocale TextLocaleOfLang(std::int32_t lang) {
  return lang == 0 ? TextLocale::kJapanese : TextLocale::kEnglish;
}

// Bytes in the locale's code page to UTF-8. A byte sequence that the code page does not define
// becomes U+FFFD, so a damaged line still reads (and then names a file that does not exist).
std::string DecodeCodePage(std::span<const std::uint8_t> bytes, TextLocale locale);

// UTF-8 to the locale's code page. Empty when a character cannot be represented: the caller
// must not write a different path than the one it was given.
std::optional<std::string> EncodeCodePage(std::string_view utf8, TextLocale locale);

}  // namespace lumora
