// Menu 128 in English: the built-in menu's structure, every item with its own mnemonic and the
// same accelerator texts.

#include <array>

#include "english_tables.h"
#include "resources/command_ids.h"

namespace lumora::english {
namespace {

// Stores the command as a plain 32-bit number for the module interface; CopyMenu casts it back to
// CommandId. The command must not be 0 and the text must not be null, or CopyMenu rejects the
// module.
constexpr LumoraMenuItemEntry Item(CommandId command, const char* text) {
  return {static_cast<std::int32_t>(command), text};
}
// Both halves matter: CopyMenu takes an entry as a separator only when the command is 0 and the
// text is null.
constexpr LumoraMenuItemEntry kSeparator{0, nullptr};

using C = CommandId;

// The text after the tab is only what the menu shows. The key itself is bound in kAccelerators128,
// so a changed shortcut needs both places edited.
constexpr auto kFile = std::to_array<LumoraMenuItemEntry>({
    Item(C::kCreateList, "&New Image List File...\tCtrl+N"),
    kSeparator,
    Item(C::kOpenMovie, "&Open Movie File...\tCtrl+O"),
    Item(C::kOpenList, "Open Image &List File...\tCtrl+L"),
    kSeparator,
    Item(C::kExit, "E&xit"),
});

constexpr auto kEdit = std::to_array<LumoraMenuItemEntry>({
    Item(C::kEditList, "&Edit Image List File..."),
});

// Mnemonics must stay distinct within one menu: "&Screen Capture" has the S, so "S&top" uses T,
// and "&Play" has the P, so "P&ause" uses A.
constexpr auto kFunctions = std::to_array<LumoraMenuItemEntry>({
    Item(C::kModeSwitch, "Switch &Mode\tCtrl+M"),
    kSeparator,
    Item(C::kPlay, "&Play\tCtrl+R"),
    Item(C::kPause, "P&ause\tCtrl+P"),
    Item(C::kStop, "S&top\tCtrl+T"),
    Item(C::kStepForward, "Step &Forward"),
    Item(C::kStepBack, "Step &Back"),
    kSeparator,
    Item(C::kConnect, "&Connect Camera\tCtrl+E"),
    kSeparator,
    Item(C::kScreenCapture, "&Screen Capture\tCtrl+Q"),
    Item(C::kInputFix, "F&ix Video Input\tCtrl+W"),
    kSeparator,
    Item(C::kCaptureModeSettings, "Capture Mode Settin&gs..."),
    kSeparator,
    Item(C::kStandby, "Video Input Stan&dby"),
});

constexpr auto kView = std::to_array<LumoraMenuItemEntry>({
    Item(C::kToolBar, "&Toolbar"),
    Item(C::kStatusBar, "&Status Bar"),
    kSeparator,
    Item(C::kStretch, "St&retch Picture"),
});

constexpr auto kHelp = std::to_array<LumoraMenuItemEntry>({
    Item(C::kAbout, "&About Lumora2..."),
});

// Each entry keeps a pointer and a count into the arrays above, which therefore need static
// storage. The order here is the order of the menus, left to right.
constexpr auto kMenu128 = std::to_array<LumoraMenuEntry>({
    {"&File", kFile.data(), kFile.size()},
    {"&Edit", kEdit.data(), kEdit.size()},
    {"Fu&nctions", kFunctions.data(), kFunctions.size()},
    {"&View", kView.data(), kView.size()},
    {"&Help", kHelp.data(), kHelp.size()},
});

}  // namespace

std::span<const LumoraMenuEntry> Menu128() {
  return kMenu128;
}

}  // namespace lumora::english
