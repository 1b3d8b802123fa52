/*
 * Looks a dialog text up by dialog and control number, first in the installed resource set, if
 * there is one, then in the Japanese texts.
 */
#include "resources/dialog_texts.h"

#include <algorithm>
#include <optional>

#include "resources/resource_set.h"

namespace lumora {
namespace {

std::optional<std::string> Find(std::span<const DialogTextEntry> texts, std::uint32_t dialog,
                                std::int32_t control) {
  auto it = std::find_if(texts.begin(), texts.end(), [&](const DialogTextEntry& entry) {
    return entry.dialog == dialog && entry.control == control;
  });
  if (it == texts.end())
    return std::nullopt;
  return it->text;
}

}  // namespace

std::string DialogText(std::uint32_t dialog, std::int32_t control) {
  if (const ResourceSet* set = InstalledResourceSet()) {
    if (auto text = Find(set->dialog_texts, dialog, control))
      return *text;
  }
  // The fallback works per text, so a set lacking one entry still supplies its others. A pair
  // found in neither table gives an empty string.
  return Find(JapaneseDialogTexts(), dialog, control).value_or(std::string());
}

}  // namespace lumora
