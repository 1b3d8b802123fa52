/*
 * Loads a language module from a shared library, copies its tables into a ResourceSet and installs
 * that set. The path is dlopen, look-up of the entry point, CopySet, then storage in Loaded() and
 * installation. A failure at any step leaves nothing installed by this code, because the previous
 * module is released first. Loaded() holds the one current module and owns both the library and
 * the installed set. EnglishText can also read a module's strings without installing it.
 */
#include "resources/resource_module.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "resources/resource_module_abi.h"
#include "resources/resource_set.h"

namespace lumora {
namespace {

// unique_ptr calls this only for a non-null handle, so a failed dlopen is not followed by dlclose.
struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// The set is a copy, so it does not depend on the library; the library is kept open only so
// that it is released where the set goes.
struct LoadedModule {
  LoadedModule(LibraryHandle opened, ResourceSet copied)
      : library(std::move(opened)), set(std::move(copied)) {}
  // The installed set is known by its address, so this object must stay where it was created.
  // Deleting the copy operations also rules out moves.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  // Withdraws the set before its memory goes, but leaves alone any other set that has been
  // installed since.
  ~LoadedModule() {
    if (InstalledResourceSet() == &set)
      InstallResourceSet(nullptr);
  }

  // Declared before the set, so it is destroyed after it.
  LibraryHandle library;
  ResourceSet set;
};

std::unique_ptr<LoadedModule>& Loaded() {
  static std::unique_ptr<LoadedModule> loaded;
  return loaded;
}

// The system loader says why only in words. When they end in a system error's description
// ("...: No such file or directory") that error's number is the answer; otherwise the file was
// read but is no library (too short, not ELF, another machine).
int ErrorNumberOfLoaderText(std::string_view text) {
  constexpr int kLastErrorNumber = 255;
  // The lowest matching number is returned: a text ending in "No such file or directory" matches
  // at 2, ENOENT. An empty text matches nothing and gives ELIBBAD.
  for (int error = 1; error <= kLastErrorNumber; ++error) {
    if (text.ends_with(std::strerror(error)))
      return error;
  }
  return ELIBBAD;
}

std::string_view LastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? std::string_view(text) : std::string_view();
}

template <typename Entry>
bool TableIsReadable(const Entry* entries, std::size_t count) {
  return count == 0 || entries != nullptr;
}

std::optional<MenuResource> CopyMenu(const LumoraMenuEntry& menu) {
  if (menu.title == nullptr || !TableIsReadable(menu.items, menu.item_count))
    return std::nullopt;
  MenuResource copy{menu.title, {}};
  for (std::size_t i = 0; i < menu.item_count; ++i) {
    const LumoraMenuItemEntry& item = menu.items[i];
    // Command 0 with a null text is a separator, and a command with a text is an item. Any other
    // mix fails the whole menu, and with it the module.
    if (item.command == 0 && item.text == nullptr) {
      copy.items.push_back({true, CommandId{}, {}});
    } else if (item.command != 0 && item.text != nullptr) {
      copy.items.push_back({false, static_cast<CommandId>(item.command), item.text});
    } else {
      return std::nullopt;
    }
  }
  return copy;
}

// The number comes from the module, so it is checked here rather than cast to the enum.
std::optional<CursorShape> CopyCursorShape(std::int32_t shape) {
  switch (shape) {
    case LUMORA_CURSOR_ARROW:
      return CursorShape::kArrow;
    case LUMORA_CURSOR_POINTING_HAND:
      return CursorShape::kPointingHand;
    default:
      return std::nullopt;
  }
}

// The module's tables in the tool's own types; nullopt when a table is not well formed.
std::optional<ResourceSet> CopySet(const LumoraResourceSet& module) {
  // An empty table may have a null pointer, but a table with a count may not. This must come
  // before the loops, which index the tables.
  if (!TableIsReadable(module.strings, module.string_count) ||
      !TableIsReadable(module.menu128, module.menu128_count) ||
      !TableIsReadable(module.dialog_texts, module.dialog_text_count) ||
      !TableIsReadable(module.pictures, module.picture_count) ||
      !TableIsReadable(module.cursors, module.cursor_count))
    return std::nullopt;

  std::vector<TableStringSet::Entry> strings;
  for (std::size_t i = 0; i < module.string_count; ++i) {
    if (module.strings[i].text == nullptr)
      return std::nullopt;
    strings.push_back({module.strings[i].id, module.strings[i].text});
  }
  ResourceSet set{TableStringSet(std::move(strings)), {}, {}, {}, {}};

  for (std::size_t i = 0; i < module.menu128_count; ++i) {
    std::optional<MenuResource> menu = CopyMenu(module.menu128[i]);
    if (!menu)
      return std::nullopt;
    set.menu128.push_back(std::move(*menu));
  }
  for (std::size_t i = 0; i < module.dialog_text_count; ++i) {
    const LumoraDialogTextEntry& entry = module.dialog_texts[i];
    if (entry.text == nullptr)
      return std::nullopt;
    set.dialog_texts.push_back({entry.dialog, entry.control, entry.text});
  }
  for (std::size_t i = 0; i < module.picture_count; ++i) {
    const LumoraPictureEntry& picture = module.pictures[i];
    if (picture.text == nullptr || picture.width <= 0 || picture.height <= 0)
      return std::nullopt;
    set.pictures.push_back({picture.id, picture.width, picture.height, picture.text});
  }
  for (std::size_t i = 0; i < module.cursor_count; ++i) {
    std::optional<CursorShape> shape = CopyCursorShape(module.cursors[i].shape);
    if (!shape)
      return std::nullopt;
    set.cursors.push_back({module.cursors[i].id, *shape});
  }
  return set;
}

}  // namespace

int LoadResourceModule(const std::string& file_name) {
  // Done before the new file is opened, so a failed load ends with the built-in set and not with
  // the earlier module.
  UnloadEnglishResourceModule();

  // dlerror clears the message it returns, so the text read after dlopen belongs to that call.
  LastLoaderError();  // forget an earlier failure
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // module's symbols from serving libraries loaded afterwards. Each early return below closes the
  // library through the handle.
  LibraryHandle library(dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library)
    return ErrorNumberOfLoaderText(LastLoaderError());
  auto entry_point = reinterpret_cast<LumoraResourceSetV1Function>(
      dlsym(library.get(), LUMORA_RESOURCE_SET_V1_SYMBOL));
  if (entry_point == nullptr)
    return ELIBBAD;
  const LumoraResourceSet* module_set = entry_point();
  if (module_set == nullptr)
    return ELIBBAD;
  std::optional<ResourceSet> set = CopySet(*module_set);
  if (!set)
    return ELIBBAD;

  // Store first, install second: the address installed must be that of the set in its final place.
  Loaded() = std::make_unique<LoadedModule>(std::move(library), std::move(*set));
  InstallResourceSet(&Loaded()->set);
  return 0;
}

int LoadEnglishResourceModule() {
  return LoadResourceModule(kEnglishModuleFile);
}

void UnloadEnglishResourceModule() {
  Loaded().reset();
}

bool EnglishResourceModuleLoaded() {
  return Loaded() != nullptr;
}

std::string EnglishText(std::uint32_t id) {
  // A loaded module answers alone. A number it lacks gives an empty string, with no second look in
  // the English file.
  if (Loaded() != nullptr) {
    const std::optional<std::string_view> text = Loaded()->set.strings.Find(id);
    return text ? std::string(*text) : std::string();
  }
  // Read for its strings only: copied, then the library goes again.
  static const std::optional<TableStringSet> strings = [] {
    // This runs once, on the first call that finds no module loaded. Its outcome is kept for the
    // rest of the run, so a failed attempt is not repeated.
    std::optional<TableStringSet> copied;
    LibraryHandle library(dlopen(kEnglishModuleFile, RTLD_NOW | RTLD_LOCAL));
    if (!library)
      return copied;
    auto entry_point = reinterpret_cast<LumoraResourceSetV1Function>(
        dlsym(library.get(), LUMORA_RESOURCE_SET_V1_SYMBOL));
    const LumoraResourceSet* module_set = entry_point != nullptr ? entry_point() : nullptr;
    if (module_set == nullptr)
      return copied;
    if (std::optional<ResourceSet> set = CopySet(*module_set))
      copied.emplace(std::move(set->strings));
    return copied;
  }();
  if (!strings)
    return {};
  // Find returns a view into the table; the caller gets a string of its own.
  const std::optional<std::string_view> text = strings->Find(id);
  return text ? std::string(*text) : std::string();
}

}  // namespace lumora
