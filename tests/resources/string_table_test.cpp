/*
 * Looks up texts by number, fills in formatted ones and lays another string set over the built-in
 * Japanese one. A lookup asks the installed set first and falls back to the built-in texts for a
 * number it lacks.
 */
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include "resources/string_ids.h"

namespace lumora {
namespace {

TEST(StringTable, BuiltInTextsAreFoundByNumber) {
  EXPECT_EQ(LoadString(string_id::kAppTitle), "Lumora2");
  EXPECT_EQ(LoadString(string_id::kIdleMessage), "レディ");
  EXPECT_EQ(LoadString(string_id::kBadParameters), "不正なパラメータが渡されました");
  EXPECT_EQ(LoadString(command_id::kPlay), "再生\n再生");
  // An unknown number gives an empty text, not an error.
  EXPECT_EQ(LoadString(12345), "");
}

TEST(StringTable, FormatsNumbersAndTexts) {
  EXPECT_EQ(FormatString(string_id::kBoardNotAttached, 5),
            "ボード番号(#5)は装着されていません\nコマンドラインパラメータを再設定して下さい");
  EXPECT_EQ(FormatString(string_id::kFrameCounter, 7, 120), "フレーム : 007/120");
  EXPECT_EQ(FormatString(string_id::kBadFolder, "/tmp/x"),
            "フォルダの指定に誤りがあります(/tmp/x)。");
}

TEST(StringTable, InstalledSetWinsAndFallsBackToJapanese) {
  TableStringSet english({{string_id::kBadParameters, "Invalid parameters were passed"}});
  // The set is a local passed by address, so it has to be uninstalled before the test returns;
  // that also restores Japanese for later tests.
  InstallStringSet(&english);
  EXPECT_EQ(LoadString(string_id::kBadParameters), "Invalid parameters were passed");
  EXPECT_EQ(LoadString(string_id::kBoardInterfaceError),
            "画像処理ボードとのインターフェースエラー");
  InstallStringSet(nullptr);
  EXPECT_EQ(LoadString(string_id::kBadParameters), "不正なパラメータが渡されました");
}

}  // namespace
}  // namespace lumora
