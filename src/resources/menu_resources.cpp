/*
 * Supplies the menu, toolbar and accelerator table numbered 128. Only the menu depends on the
 * language: Menu128 prefers the installed set and otherwise builds the Japanese menu once and
 * keeps it. The toolbar and the accelerators are compile-time tables shared by every set. All
 * three are tied together by CommandId, so a menu item, a button and a key with the same command
 * stand for the same action.
 */
#include "resources/menu_resources.h"

#include <array>

#include "resources/resource_set.h"

namespace lumora {
namespace {

MenuItemResource Item(CommandId command, const char* text) {
  return MenuItemResource{false, command, text};
}
MenuItemResource Separator() {
  return MenuItemResource{true, CommandId{}, {}};
}

std::vector<MenuResource> JapaneseMenu128() {
  using C = CommandId;
  // Where an item shows an accelerator, the mnemonic in brackets comes after it, so the part
  // behind the tab is "Ctrl+N(&N)" and not the keys alone.
  return {
      {"ファイル(&F)",
       {Item(C::kCreateList, "画像リストファイル作成\tCtrl+N(&N)"), Separator(),
        Item(C::kOpenMovie, "動画ファイルを開く\tCtrl+O(&O)"),
        Item(C::kOpenList, "画像リストファイルを開く\tCtrl+L(&L)"), Separator(),
        Item(C::kExit, "アプリケーションの終了(&X)")}},
      {"編集(&E)", {Item(C::kEditList, "画像リストファイル編集(&H)")}},
      {"機能(&N)",
       {Item(C::kModeSwitch, "モード切り替え\tCTRL+M(&M)"), Separator(),
        Item(C::kPlay, "再生\tCtrl+R(&R)"), Item(C::kPause, "一時停止\tCtrl+P(&P)"),
        Item(C::kStop, "停止\tCtrl+T(&T)"), Item(C::kStepForward, "1フレーム進む(&F)"),
        Item(C::kStepBack, "1フレーム戻る(&B)"), Separator(), Item(C::kConnect, "接続\tCtrl+E(&C)"),
        Separator(), Item(C::kScreenCapture, "画面キャプチャ\tCtrl+Q(&Q)"),
        Item(C::kInputFix, "映像入力固定\tCtrl+W(&W)"), Separator(),
        Item(C::kCaptureModeSettings, "キャプチャモードの設定..."), Separator(),
        Item(C::kStandby, "映像入力待ち受けモード")}},
      {"表示(&V)",
       {Item(C::kToolBar, "ツール バー(&T)"), Item(C::kStatusBar, "ステータス バー(&S)"),
        Separator(), Item(C::kStretch, "画面引き伸ばし(&S)")}},
      {"ヘルプ(&H)", {Item(C::kAbout, "バージョン情報 Lumora2(&A)...")}},
  };
}

constexpr ToolbarButtonResource Button(CommandId command) {
  return ToolbarButtonResource{false, command};
}
constexpr ToolbarButtonResource kToolbarSeparator{true, CommandId{}};

// The size must equal the number of rows. With a larger size the array would end in default
// entries, which are not marked as separators and would count as buttons without a real command.
constexpr std::array<ToolbarButtonResource, 16> kToolbar128{
    Button(CommandId::kModeSwitch),
    Button(CommandId::kStandby),
    kToolbarSeparator,
    Button(CommandId::kOpenMovie),
    Button(CommandId::kOpenList),
    kToolbarSeparator,
    Button(CommandId::kStepBack),
    Button(CommandId::kPlay),
    Button(CommandId::kPause),
    Button(CommandId::kStop),
    Button(CommandId::kStepForward),
    kToolbarSeparator,
    Button(CommandId::kConnect),
    kToolbarSeparator,
    Button(CommandId::kScreenCapture),
    Button(CommandId::kInputFix),
};

// Qt's key codes and modifiers, spelled out so that this table needs no toolkit header.
constexpr int kShift = 0x02000000;
constexpr int kCtrl = 0x04000000;
constexpr int kAlt = 0x08000000;
constexpr int kBackspace = 0x01000003;
constexpr int kInsert = 0x01000006;
constexpr int kDelete = 0x01000007;
constexpr int kF6 = 0x01000035;
// Pass capitals only: 'O' is 0x4F, the code of Qt::Key_O, while 'o' is 0x6F and would not match
// that key.
constexpr int Letter(char c) {
  return static_cast<int>(c);  // Qt::Key_A .. Key_Z are the capital letters' codes
}

// The modifier bits lie above the key codes, so OR joins them without loss: kCtrl | Letter('O') is
// 0x04000000 | 0x4F = 0x0400004F. Several keys may lead to one command, as Ctrl+C and Ctrl+Insert
// do for kEditCopy, but each key combination may appear only once.
constexpr std::array<AcceleratorResource, 20> kAccelerators128{{
    {kCtrl | Letter('E'), CommandId::kConnect},
    {kCtrl | Letter('M'), CommandId::kModeSwitch},
    {kCtrl | Letter('O'), CommandId::kOpenMovie},
    {kCtrl | Letter('P'), CommandId::kPause},
    {kCtrl | Letter('R'), CommandId::kPlay},
    {kCtrl | Letter('T'), CommandId::kStop},
    {kCtrl | Letter('Q'), CommandId::kScreenCapture},
    {kCtrl | Letter('L'), CommandId::kOpenList},
    {kCtrl | Letter('N'), CommandId::kCreateList},
    {kCtrl | Letter('H'), CommandId::kEditList},
    {kCtrl | Letter('C'), CommandId::kEditCopy},
    {kCtrl | kInsert, CommandId::kEditCopy},
    {kCtrl | Letter('X'), CommandId::kEditCut},
    {kShift | kDelete, CommandId::kEditCut},
    {kCtrl | Letter('V'), CommandId::kEditPaste},
    {kShift | kInsert, CommandId::kEditPaste},
    {kCtrl | Letter('Z'), CommandId::kEditUndo},
    {kAlt | kBackspace, CommandId::kEditUndo},
    {kF6, CommandId::kNextPane},
    {kShift | kF6, CommandId::kPreviousPane},
}};

}  // namespace

// The fallback is for the menu as a whole: a set with an empty menu gets the Japanese one, and a
// set with a partial menu is not filled up from it.
const std::vector<MenuResource>& Menu128() {
  if (const ResourceSet* set = InstalledResourceSet(); set != nullptr && !set->menu128.empty())
    return set->menu128;
  // Kept for the rest of the run, so the returned reference stays valid.
  static const std::vector<MenuResource> japanese = JapaneseMenu128();
  return japanese;
}

std::span<const ToolbarButtonResource> Toolbar128() {
  return kToolbar128;
}

std::span<const AcceleratorResource> Accelerators128() {
  return kAccelerators128;
}

}  // namespace lumora
