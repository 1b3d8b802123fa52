// Loading and releasing the English module, and what a failed load leaves behind.

#include "resources/resource_module.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/image_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

// The loaded module is state of the whole process, not of an object the test holds, so each test
// must give it back.
class ResourceModuleTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, so an English set never leaks into the next test.
  // Unloading with nothing loaded is harmless.
  void TearDown() override { UnloadEnglishResourceModule(); }

  // Samples a menu, a string, a dialog text and a picture, because a release that missed one kind
  // would still pass a check of the others.
  static void ExpectJapanese() {
    EXPECT_FALSE(EnglishResourceModuleLoaded());
    EXPECT_EQ(Menu128().front().title, "ファイル(&F)");
    EXPECT_EQ(LoadString(167), "不正なパラメータが渡されました");
    EXPECT_EQ(DialogText(144, dialog_text::kCaption), "再接続");
    EXPECT_EQ(Picture(kNoPreviewPicture)->text, "プレビューを作成できません");
  }
};

TEST_F(ResourceModuleTest, LoadedModuleServesEveryKindOfResource) {
  ASSERT_EQ(LoadEnglishResourceModule(), 0);
  EXPECT_TRUE(EnglishResourceModuleLoaded());

  const std::vector<MenuResource>& menu = Menu128();
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].title, "&File");
  // Separators count as items: index 1 is a separator, so the movie command sits at index 2.
  EXPECT_EQ(menu[0].items[2].command, CommandId::kOpenMovie);
  EXPECT_EQ(menu[0].items[2].text, "&Open Movie File...\tCtrl+O");
  EXPECT_TRUE(menu[0].items[1].separator);

  EXPECT_EQ(LoadString(167), "Invalid parameters were passed.");
  // The format pads the first number to three digits: 7 becomes 007, while 120 already fills its
  // place.
  EXPECT_EQ(FormatString(149, 7, 120), "Frame: 007/120");
  EXPECT_EQ(LoadString(string_id::kIdleMessage), "Ready");
  EXPECT_EQ(DialogText(144, dialog_text::kCaption), "Reconnect");
  EXPECT_EQ(DialogText(145, 1036), "Step after capture");
  EXPECT_EQ(Picture(kNoPreviewPicture)->text, "No Preview Available");
  EXPECT_EQ(Picture(kNoImagePicture)->width, 125);
  EXPECT_EQ(Cursor(kHandCursor), CursorShape::kPointingHand);
}

TEST_F(ResourceModuleTest, UnloadingReturnsToJapanese) {
  ASSERT_EQ(LoadEnglishResourceModule(), 0);
  UnloadEnglishResourceModule();
  ExpectJapanese();
  UnloadEnglishResourceModule();  // nothing loaded: nothing happens
  ExpectJapanese();
}

TEST_F(ResourceModuleTest, FailedLoadReportsTheReasonAndKeepsJapanese) {
  struct Case {
    const char* name;
    const char* file;
    int error;
  };
  // A name or path that leads nowhere gives ENOENT. A file that exists but cannot serve as a
  // module gives ELIBBAD, whether it fails as a library, lacks the entry point or carries a
  // malformed set.
  const Case cases[] = {
      {"no such library on the search path", "liblumora_res_missing.so", ENOENT},
      {"no such file at a path", "/nonexistent/liblumora_res_eng.so", ENOENT},
      {"a folder", A_FOLDER, EISDIR},
      {"a text file", NOT_A_LIBRARY, ELIBBAD},
      {"a library without the entry point", NO_ENTRY_POINT_MODULE, ELIBBAD},
      {"a module with a string that has no text", MALFORMED_SET_MODULE, ELIBBAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a loaded English module. Without this the Japanese check below would
    // pass even if the failed load had released nothing. From the second case on it also shows
    // that a good load still works after a failed one.
    ASSERT_EQ(LoadEnglishResourceModule(), 0);
    // A failed load after a good one releases the good one too: the built-in set serves.
    EXPECT_EQ(LoadResourceModule(c.file), c.error);
    ExpectJapanese();
  }
}

}  // namespace
}  // namespace lumora
