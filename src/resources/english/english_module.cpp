// The entry point of the English module: the tool calls it once after loading and copies the
// tables (resources/resource_module_abi.h).

#include "english_tables.h"

extern "C" __attribute__((visibility("default"))) const LumoraResourceSet* lumora_resource_set_v1(
    void) {
  using namespace lumora::english;
  static const LumoraResourceSet kEnglishSet = {
      "English",         Strings().data(),     Strings().size(),     Menu128().data(),
      Menu128().size(),  DialogTexts().data(), DialogTexts().size(), Pictures().data(),
      Pictures().size(), Cursors().data(),     Cursors().size(),
  };
  return &kEnglishSet;
}
