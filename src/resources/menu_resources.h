#pragma once
// Menu 128, toolbar 128 and accelerator table 128 of the active resource set: the built-in
// Japanese set, or the English set once it is installed (resource_module.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "resources/command_ids.h"

namespace lumora {

// One entry of a drop-down menu; `separator` entries carry no command and no text.
struct MenuItemResource {
  bool separator = false;
  CommandId command{};
  std::string text;  // "&" marks the mnemonic; "\t" precedes the shown accelerator
};

struct MenuResource {
  std::string title;  // "&" marks the mnemonic
  std::vector<MenuItemResource> items;
};

// Toolbar 128, left to right; nullopt-like separators are `separator` entries.
struct ToolbarButtonResource {
  bool separator = false;
  CommandId command{};
};

// One key of accelerator table 128. `key` is a Qt key code combined with its modifiers
// (Qt::CTRL | Qt::Key_O), so the table needs no toolkit header.
struct AcceleratorResource {
  int key = 0;
  CommandId command{};
};

// Menu 128 of the active resource set, menus left to right; valid until another set is
// installed.
const std::vector<MenuResource>& Menu128();
// Toolbar 128 (the same in every set; its tooltips are the command strings).
std::span<const ToolbarButtonResource> Toolbar128();
// Accelerator table 128 (the same in every set).
std::span<const AcceleratorResource> Accelerators128();

}  // namespace lumora
