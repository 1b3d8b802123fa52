// A language module whose string table has an entry without a text.

#include "resources/resource_module_abi.h"

namespace {
const LumoraStringEntry kStrings[] = {{128, "Lumora2"}, {167, nullptr}};
const LumoraResourceSet kSet = {"Broken", kStrings, 2, nullptr, 0, nullptr,
                                0,        nullptr,  0, nullptr, 0};
}  // namespace

extern "C" __attribute__((visibility("default"))) const LumoraResourceSet* lumora_resource_set_v1(
    void) {
  return &kSet;
}
