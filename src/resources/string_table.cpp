#include "resources/string_table.h"

#include <algorithm>
#include <atomic>

namespace lumora {

TableStringSet::TableStringSet(std::vector<Entry> entries) : entries_(std::move(entries)) {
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

}  // namespace lumora
