/*
 * Looks texts up by number, asking the installed set first and the built-in Japanese one second.
 * The active set is a bare pointer in an atomic: installing copies nothing, and the caller keeps
 * ownership.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <atomic>

namespace lumora {

TableStringSet::TableStringSet(std::vector<Entry> entries) : entries_(std::move(entries)) {
  // Find's binary search needs this order. The sort is stable, so of two entries with the same
  // number the one given first is found.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

std::optional<std::string_view> TableStringSet::Find(std::uint32_t id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, std::uint32_t key) { return e.id < key; });
  if (it == entries_.end() || it->id != id)
    return std::nullopt;
  return std::string_view(it->text);
}

namespace {
std::atomic<const StringSet*> g_active_set{nullptr};
}

void InstallStringSet(const StringSet* set) {
  g_active_set.store(set, std::memory_order_release);
}

std::string LoadString(std::uint32_t id) {
  if (const StringSet* active = g_active_set.load(std::memory_order_acquire)) {
    if (auto text = active->Find(id))
      return std::string(*text);
  }
  if (auto text = JapaneseStrings().Find(id))
    return std::string(*text);
  return {};
}

bool TextMatchesFormat(std::string_view text, std::string_view format) {
  const std::size_t first = format.find('%');
  if (first == std::string_view::npos)
    return text == format;
  // The end of the last conversion: '%', flags and width, then its letter.
  std::size_t last = format.rfind('%');
  std::size_t end = last + 1;
  // For "%d x %d px" the last '%' is at 5 and the scan stops at the 'd' at 6, so the suffix is "
  // px".
  while (end < format.size() &&
         std::string_view("0123456789.-+ #l").find(format[end]) != std::string_view::npos)
    ++end;
  end = std::min(end + 1, format.size());
  const std::string_view prefix = format.substr(0, first);
  const std::string_view suffix = format.substr(end);
  // The length test keeps prefix and suffix from sharing characters: "a" does not match "a%da".
  return text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) &&
         text.ends_with(suffix);
}

}  // namespace lumora
