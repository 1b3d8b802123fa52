/*
 * Converts text between UTF-8 and the code page chosen by a TextLocale, using iconv. Both
 * directions return pure ASCII unchanged without opening a converter and pass other text through
 * Convert. They differ on bad input: decoding puts in a replacement character and goes on, while
 * encoding gives up with nullopt.
 */
#include "sources/pictures/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace lumora {
namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

const char* CodePageName(TextLocale locale) {
  return locale == TextLocale::kJapanese ? "CP932" : "CP1252";
}

IconvHandle Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as -1, which is not null and would otherwise be handed to
  // iconv_close.
  if (cd == reinterpret_cast<iconv_t>(-1))
    return nullptr;
  return IconvHandle(cd);
}

// Runs the conversion; on an undefined input sequence either skips one byte and appends
// `replacement` (when given) or gives up.
std::optional<std::string> Convert(iconv_t cd, std::string_view in,
                                   std::optional<std::string_view> replacement) {
  std::string out;
  out.reserve(in.size() * 2 + 8);
  char buffer[1024];
  char* in_ptr = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  while (in_left > 0) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof(buffer);
    const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
    if (result != static_cast<std::size_t>(-1))
      continue;
    // The buffer was full: its content is already in `out`, and the loop goes on with the rest of
    // the input.
    if (errno == E2BIG)
      continue;
    // EILSEQ (undefined sequence) or EINVAL (sequence cut off at the end).
    if (!replacement)
      return std::nullopt;
    // A CP932 lead byte such as 0x82 at the very end gives EINVAL and becomes one replacement.
    out.append(*replacement);
    ++in_ptr;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  // A last call without input writes out whatever the converter still holds.
  char* out_ptr = buffer;
  std::size_t out_left = sizeof(buffer);
  if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1) &&
      !replacement)
    return std::nullopt;
  out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
  return out;
}

}  // namespace

std::string DecodeCodePage(std::span<const std::uint8_t> bytes, TextLocale locale) {
  const std::string_view in(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool ascii = true;
  for (std::uint8_t b : bytes)
    ascii = ascii && b < 0x80;
  if (ascii)
    return std::string(in);
  IconvHandle cd = Open("UTF-8", CodePageName(locale));
  // Without a converter the raw bytes are returned, which need not be valid UTF-8.
  if (!cd)
    return std::string(in);
  // Convert returns nullopt only when no replacement is given, so there is a value to dereference.
  return *Convert(static_cast<iconv_t>(cd.get()), in, std::string_view("\xEF\xBF\xBD"));
}

std::optional<std::string> EncodeCodePage(std::string_view utf8, TextLocale locale) {
  bool ascii = true;
  for (char c : utf8)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii)
    return std::string(utf8);
  IconvHandle cd = Open(CodePageName(locale), "UTF-8");
  if (!cd)
    return std::nullopt;
  return Convert(static_cast<iconv_t>(cd.get()), utf8, std::nullopt);
}

}  // namespace lumora
