#pragma once
// The English resource set, built as the separate module lumora_res_eng (liblumora_res_eng.so)
// with the same resource numbers as the built-in Japanese set (menu 128, toolbar tooltips, the
// string table, the dialogs' texts, pictures 137 and 139, cursor 130). Loading it installs its
// set (resource_set.h), so every later look-up uses it.
//
// The module is looked for by file name through the system's library search: the run paths of
// the program (the lib/ folder beside bin/ of an install), LD_LIBRARY_PATH, then the
// system's library folders.
//
// Main thread only; load before any other thread reads a text.

#include <cstdint>
#include <string>

namespace lumora {

inline constexpr const char* kEnglishModuleFile = "liblumora_res_eng.so";
// Shown in a plain box, with the number LoadEnglishResourceModule returned, when it fails.
inline constexpr const char* kModuleMissingFormat = "Can not find resource dll! error code(%d)";

// Loads the module and installs its set: 0 when loaded, else a system error number (for
// kModuleMissingFormat): ENOENT when no such file is found, the system's number for any other
// reason the file cannot be read, ELIBBAD when it is no language module of this tool. On failure
// the built-in set serves.
int LoadEnglishResourceModule();
// The same for any module file: a bare name is searched as above, a name with a '/' is opened
// as it is. A module loaded before is released first.
int LoadResourceModule(const std::string& file_name);

// Returns to the built-in set and releases the module; nothing when none is loaded.
void UnloadEnglishResourceModule();
bool EnglishResourceModuleLoaded();

// The English text of string `id` whatever language serves: from the installed module, else
// read once from the English module without installing it. Empty when there is none.
std::string EnglishText(std::uint32_t id);

}  // namespace lumora
