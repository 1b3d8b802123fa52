#pragma once
// The tool's texts, addressed by the numbers of resources/string_ids.h.
// Japanese is built in; a second language set carrying the same numbers can be installed
// once at start-up (before any other thread runs) and then serves every look-up.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/string_ids.h"

namespace lumora {

// One language's texts. Implementations are immutable once built.
class StringSet {
 public:
  virtual ~StringSet() = default;
  virtual std::optional<std::string_view> Find(std::uint32_t id) const = 0;
};

// A set built from (number, UTF-8 text) pairs; used for the built-in Japanese set and for sets
// read from a language module.
class TableStringSet final : public StringSet {
 public:
  struct Entry {
    std::uint32_t id;
    std::string text;
  };
  explicit TableStringSet(std::vector<Entry> entries);
  std::optional<std::string_view> Find(std::uint32_t id) const override;
  std::size_t size() const { return entries_.size(); }
  std::span<const Entry> entries() const { return entries_; }  // by number

 private:
  std::vector<Entry> entries_;  // sorted by id
};

// The built-in Japanese texts.
const StringSet& JapaneseStrings();

// Makes `set` the active set; nullptr returns to Japanese. The set must outlive its use.
void InstallStringSet(const StringSet* set);

// The active set's text for `id`, or the Japanese one when the active set lacks it;
// empty when neither has it.
std::string LoadString(std::uint32_t id);

// printf-style formatting of a text from the table ("%d", "%s", "%03d", ...). Arguments must
// match the format the table gives for that number; strings are passed as const char*.
template <typename... Args>
std::string FormatText(const std::string& format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (length <= 0)
    return {};
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), args...);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// True when `text` can be what `format` gives: equal without a conversion, else it starts with
// the text before the first conversion and ends with the text after the last one.
bool TextMatchesFormat(std::string_view text, std::string_view format);

template <typename... Args>
std::string FormatString(std::uint32_t id, Args... args) {
  return FormatText(LoadString(id), args...);
}

}  // namespace lumora
