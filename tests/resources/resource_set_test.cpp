// An installed set serves what it carries; the built-in resources serve the rest.

#include "resources/resource_set.h"

#include <gtest/gtest.h>

#include "resources/dialog_text_ids.h"

namespace lumora {
namespace {

TEST(ResourceSet, ServesWhatItCarriesAndTheBuiltInSetTheRest) {
  ResourceSet partial{TableStringSet({{167, "Invalid parameters"}}),
                      {},  // no menu: the built-in one serves
                      {{144, dialog_text::kCaption, "Reconnect"}},
                      {{kNoImagePicture, 200, 100, "Nothing"}},
                      {}};
  InstallResourceSet(&partial);
  EXPECT_EQ(LoadString(167), "Invalid parameters");
  EXPECT_EQ(LoadString(168), "画像処理ボードとのインターフェースエラー");
  EXPECT_EQ(Menu128().front().title, "ファイル(&F)");
  EXPECT_EQ(DialogText(144, dialog_text::kCaption), "Reconnect");
  EXPECT_EQ(DialogText(144, 2), "キャンセル");
  EXPECT_EQ(Picture(kNoImagePicture)->width, 200);
  EXPECT_EQ(Picture(kNoPreviewPicture)->text, "プレビューを作成できません");
  EXPECT_EQ(Cursor(kHandCursor), CursorShape::kPointingHand);

  InstallResourceSet(nullptr);
  EXPECT_EQ(LoadString(167), "不正なパラメータが渡されました");
  EXPECT_EQ(DialogText(144, dialog_text::kCaption), "再接続");
  EXPECT_EQ(Picture(kNoImagePicture)->width, 125);
}

TEST(ResourceSet, UnknownNumbersGiveNothing) {
  EXPECT_EQ(DialogText(999, 1), "");
  EXPECT_EQ(DialogText(144, 1), "");  // the reconnect dialog has no OK button
  EXPECT_FALSE(Picture(999).has_value());
  EXPECT_FALSE(Cursor(999).has_value());
}

}  // namespace
}  // namespace lumora
