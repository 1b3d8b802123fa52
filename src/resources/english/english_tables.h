#pragma once
// The English module's tables, one file each; english_module.cpp hands them out through the
// module's entry point.

#include <span>

#include "resources/resource_module_abi.h"

namespace lumora::english {

std::span<const LumoraStringEntry> Strings();
std::span<const LumoraMenuEntry> Menu128();
std::span<const LumoraDialogTextEntry> DialogTexts();
std::span<const LumoraPictureEntry> Pictures();
std::span<const LumoraCursorEntry> Cursors();

}  // namespace lumora::english
