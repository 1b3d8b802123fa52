#pragma once
// The English resource set, built as the separate module lumora_res_eng with the same resource
// numbers as the built-in Japanese set (menu 128, toolbar tooltips, the string table, the
// dialogs' texts, pictures 137 and 139, cursor 130). Loading it makes every later look-up use it.
// Main thread only; load before any other thread reads a text.

namespace lumora {

// Loads the module and installs its set: 0 when loaded, else the system's error number (for
// "Can not find resource dll! error code(%d)"); the built-in set then stays.
int LoadEnglishResourceModule();
// Returns to the built-in set and releases the module; nothing when none is loaded.
void UnloadEnglishResourceModule();
bool EnglishResourceModuleLoaded();

}  // namespace lumora
