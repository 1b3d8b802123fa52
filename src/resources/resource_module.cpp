#include "resources/resource_module.h"

#include <cerrno>

namespace lumora {

// The module is not built yet: every load fails as a missing file, and Japanese stays.
int LoadEnglishResourceModule() {
  return ENOENT;
}

void UnloadEnglishResourceModule() {}

bool EnglishResourceModuleLoaded() {
  return false;
}

}  // namespace lumora
