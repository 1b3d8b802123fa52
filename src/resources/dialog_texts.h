#pragma once
// The texts of the dialogs, addressed by dialog number and control number (resources/
// dialog_text_ids.h names the caption and the controls without a number). Japanese is built in;
// an installed language set (resource_set.h) serves every text it carries.

#include <cstdint>
#include <span>
#include <string>

namespace lumora {

struct DialogTextEntry {
  std::uint32_t dialog;
  std::int32_t control;
  std::string text;
};

// The built-in Japanese texts of every dialog.
std::span<const DialogTextEntry> JapaneseDialogTexts();

// The active set's text, or the Japanese one when the active set lacks it; empty when neither
// has it.
std::string DialogText(std::uint32_t dialog, std::int32_t control);

}  // namespace lumora
