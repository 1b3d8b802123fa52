#pragma once
// A language set that replaces the built-in Japanese resources: what a language module carries,
// copied into the tool's own types. Installing it makes every look-up (strings, menu 128, dialog
// texts, pictures, cursor) use it, falling back to the built-in resource a set lacks.
// Main thread only: install before any other thread reads a text, and uninstall after the last.

#include <vector>

#include "resources/dialog_texts.h"
#include "resources/image_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"

namespace lumora {

struct ResourceSet {
  TableStringSet strings{{}};
  std::vector<MenuResource> menu128;  // empty: the built-in menu serves
  std::vector<DialogTextEntry> dialog_texts;
  std::vector<PictureResource> pictures;
  std::vector<CursorResource> cursors;
};

// Makes `set` the active set; nullptr returns to the built-in resources. The set must stay
// alive and unchanged while it is installed.
void InstallResourceSet(const ResourceSet* set);
// The installed set, nullptr while the built-in resources serve.
const ResourceSet* InstalledResourceSet();

}  // namespace lumora
