/*
 * Keeps the installed set as one atomic pointer and passes its string table on, so that LoadString
 * follows the same installation.
 */
#include "resources/resource_set.h"

#include <atomic>

namespace lumora {
namespace {
std::atomic<const ResourceSet*> g_installed{nullptr};
}

void InstallResourceSet(const ResourceSet* set) {
  g_installed.store(set, std::memory_order_release);
  InstallStringSet(set != nullptr ? &set->strings : nullptr);
}

const ResourceSet* InstalledResourceSet() {
  return g_installed.load(std::memory_order_acquire);
}

}  // namespace lumora
