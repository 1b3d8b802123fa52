#include "resources/string_table.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(StringTable, BuiltInTextsAreFoundByNumber) {
  EXPECT_EQ(LoadString(string_id::kAppTitle), "Lumora2");
  EXPECT_EQ(LoadString(string_id::kIdleMessage), "レディ");
  EXPECT_EQ(LoadString(167), "不正なパラメータが渡されました");
  EXPECT_EQ(LoadString(32774), "再生\n再生");
  EXPECT_EQ(LoadString(12345), "");
}

TEST(StringTable, FormatsNumbersAndTexts) {
  EXPECT_EQ(FormatString(176, 5),
            "ボード番号(#5)は装着されていません\nコマンドラインパラメータを再設定して下さい");
  EXPECT_EQ(FormatString(149, 7, 120), "フレーム : 007/120");
  EXPECT_EQ(FormatString(201, "/tmp/x"), "フォルダの指定に誤りがあります(/tmp/x)。");
}

TEST(StringTable, InstalledSetWinsAndFallsBackToJapanese) {
  TableStringSet english({{167, "Invalid parameters were passed"}});
  InstallStringSet(&english);
  EXPECT_EQ(LoadString(167), "Invalid parameters were passed");
  EXPECT_EQ(LoadString(168), "画像処理ボードとのインターフェースエラー");
  InstallStringSet(nullptr);
  EXPECT_EQ(LoadString(167), "不正なパラメータが渡されました");
}

}  // namespace
}  // namespace lumora
