// The English set against the built-in Japanese one: every resource has its English form, and
// whatever code relies on (printf conversions, prompt and tooltip, file filter patterns, menu
// structure, accelerator keys, mnemonics) is kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource_module.h"
#include "resources/resource_set.h"

namespace lumora {
namespace {

// The conversions of a printf format, each as its length modifier and conversion letter.
std::vector<std::string> Conversions(std::string_view format) {
  // Flags, width and precision are dropped and only what tells the argument's type is kept:
  // "%-4lld" gives "lld". A translation may change the layout but must take the same arguments in
  // the same order.
  std::vector<std::string> conversions;
  std::size_t i = 0;
  auto skip = [&](const char* characters) {
    while (i < format.size() && std::strchr(characters, format[i]) != nullptr)
      ++i;
  };
  while ((i = format.find('%', i)) != std::string_view::npos) {
    ++i;
    // "%%" prints a percent sign and takes no argument, so it is passed over as a pair.
    if (i < format.size() && format[i] == '%') {
      ++i;
      continue;
    }
    skip("-+ #0");
    skip("0123456789*");
    if (i < format.size() && format[i] == '.') {
      ++i;
      skip("0123456789*");
    }
    const std::size_t start = i;
    skip("hlLqjzt");
    // i stands on the conversion letter, and the + 1 includes it. A format that ends right after a
    // '%' gives an empty entry.
    conversions.emplace_back(format.substr(start, i + 1 - start));
  }
  return conversions;
}

// Empty parts are kept, so "a||b" gives "a", "" and "b", and the result has at least one part even
// for an empty text.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
    parts.emplace_back(text.substr(start, at - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

// The key shown after "\t" in a menu item, without a trailing "(&X)" mnemonic, upper case.
std::string AcceleratorText(const std::string& item) {
  const std::size_t tab = item.find('\t');
  // Without a tab the result is empty, so two items that both show no key compare equal.
  if (tab == std::string::npos)
    return {};
  std::string key = item.substr(tab + 1);
  // "Open\tCtrl+O(&O)" gives "CTRL+O": the mnemonic may stand behind the key and is not part of
  // it.
  if (const std::size_t mnemonic = key.find("(&"); mnemonic != std::string::npos)
    key.erase(mnemonic);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

// The mnemonic letter of an English menu text (upper case), 0 when it has none or more than one.
char Mnemonic(const std::string& text) {
  // Without a tab find returns npos, and substr then takes the whole text.
  const std::string label = text.substr(0, text.find('\t'));
  const std::size_t at = label.find('&');
  // A '&' at the very end marks no letter, and a second one, "&&" included, makes the mnemonic
  // unclear. "&File" gives 'F'.
  if (at == std::string::npos || at + 1 >= label.size() || label.find('&', at + 1) != label.npos)
    return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(label[at + 1])));
}

// The English module is loaded once for the whole suite and stays installed between tests, so a
// test that takes it out must put it back.
class EnglishSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(LoadEnglishResourceModule(), 0); }
  static void TearDownTestSuite() { UnloadEnglishResourceModule(); }
  // Valid only while a set is installed, as the pointer is followed unchecked.
  static const ResourceSet& English() { return *InstalledResourceSet(); }
  static std::string EnglishString(std::uint32_t id) {
    // A missing string reads as empty, which the callers then see as a wrong number of parts.
    return std::string(English().strings.Find(id).value_or(""));
  }
};

TEST_F(EnglishSetTest, EveryStringHasAnEnglishTextWithTheSameConversions) {
  for (const TableStringSet::Entry& japanese :
       static_cast<const TableStringSet&>(JapaneseStrings()).entries()) {
    SCOPED_TRACE(japanese.id);
    const std::optional<std::string_view> english = English().strings.Find(japanese.id);
    ASSERT_TRUE(english.has_value());
    EXPECT_FALSE(english->empty());
    EXPECT_EQ(Conversions(*english), Conversions(japanese.text));
  }
  // Every Japanese id was found above, so equal sizes mean that the English table has no ids of
  // its own, as long as none is listed twice.
  EXPECT_EQ(English().strings.size(), static_cast<const TableStringSet&>(JapaneseStrings()).size());
}

TEST(FormatConversions, AreReadAsTheyArePassed) {
  EXPECT_EQ(Conversions("%s [BOARD#%d] 100%% %03d %-4lld %.2f"),
            (std::vector<std::string>{"s", "d", "d", "lld", "f"}));
  EXPECT_TRUE(Conversions("no conversions").empty());
}

TEST_F(EnglishSetTest, CommandPromptsHaveAPromptAndATooltip) {
  // A command may be in the menu and on the toolbar; the set has it checked once.
  std::set<CommandId> commands;
  for (const MenuResource& menu : Menu128())
    for (const MenuItemResource& item : menu.items)
      if (!item.separator)
        commands.insert(item.command);
  for (const ToolbarButtonResource& button : Toolbar128())
    if (!button.separator)
      commands.insert(button.command);
  for (CommandId command : commands) {
    SCOPED_TRACE(static_cast<int>(command));
    // The string's id is the command's number, and its text is the prompt, a line break and the
    // tooltip.
    const std::vector<std::string> parts =
        Split(EnglishString(static_cast<std::uint32_t>(command)), '\n');
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FALSE(parts[0].empty());
    EXPECT_FALSE(parts[1].empty());
  }
}

TEST_F(EnglishSetTest, FileFiltersKeepTheirPatterns) {
  for (std::uint32_t id : {144u, 159u, 196u, 199u}) {
    SCOPED_TRACE(id);
    const std::vector<std::string> japanese = Split(std::string(*JapaneseStrings().Find(id)), '|');
    const std::vector<std::string> english = Split(EnglishString(id), '|');
    // Stops the test on a difference, since the loop uses the Japanese size to index both lists.
    ASSERT_EQ(english.size(), japanese.size());
    // Labels and patterns take turns, so the patterns have the odd indices: in
    // "Text|*.txt|All|*.*" they are 1 and 3. The labels are translated and not compared.
    for (std::size_t i = 1; i < japanese.size(); i += 2)
      EXPECT_EQ(english[i], japanese[i]);
  }
}

TEST_F(EnglishSetTest, MenuKeepsTheStructureAndTheKeys) {
  const ResourceSet& english_set = English();
  const std::vector<MenuResource>& english = english_set.menu128;
  // With no set installed Menu128 returns the built-in Japanese menu.
  InstallResourceSet(nullptr);
  // A copy, so that it stays Japanese after the English set is back.
  const std::vector<MenuResource> japanese = Menu128();
  // Put back before the first assertion, so a failure below cannot leave later tests without the
  // English set.
  InstallResourceSet(&english_set);

  ASSERT_EQ(english.size(), japanese.size());
  std::set<char> title_mnemonics;
  for (std::size_t m = 0; m < japanese.size(); ++m) {
    SCOPED_TRACE(english[m].title);
    // insert reports false when the letter is already there, that is when two titles share a
    // mnemonic.
    EXPECT_TRUE(title_mnemonics.insert(Mnemonic(english[m].title)).second);
    ASSERT_EQ(english[m].items.size(), japanese[m].items.size());
    std::set<char> item_mnemonics;
    for (std::size_t i = 0; i < japanese[m].items.size(); ++i) {
      const MenuItemResource& e = english[m].items[i];
      const MenuItemResource& j = japanese[m].items[i];
      SCOPED_TRACE(e.text);
      // Both must be separators or neither, or the comparisons below would pair up the wrong
      // items.
      ASSERT_EQ(e.separator, j.separator);
      if (j.separator)
        continue;
      EXPECT_EQ(e.command, j.command);
      EXPECT_EQ(AcceleratorText(e.text), AcceleratorText(j.text));
      const char mnemonic = Mnemonic(e.text);
      EXPECT_NE(mnemonic, 0);
      EXPECT_TRUE(item_mnemonics.insert(mnemonic).second) << "mnemonic used twice";
    }
  }
  // A single title without a mnemonic would go in as 0 and pass the insert check, so it is looked
  // for here.
  EXPECT_EQ(title_mnemonics.count(0), 0u);
}

TEST_F(EnglishSetTest, EveryDialogTextHasAnEnglishText) {
  for (const DialogTextEntry& japanese : JapaneseDialogTexts()) {
    SCOPED_TRACE(::testing::Message() << japanese.dialog << "/" << japanese.control);
    // A text is found by dialog and control together.
    auto english =
        std::find_if(English().dialog_texts.begin(), English().dialog_texts.end(),
                     [&](const DialogTextEntry& entry) {
                       return entry.dialog == japanese.dialog && entry.control == japanese.control;
                     });
    ASSERT_NE(english, English().dialog_texts.end());
    EXPECT_FALSE(english->text.empty());
  }
  // Each Japanese entry has its match, so the equal count shows that there are no surplus English
  // ones.
  EXPECT_EQ(English().dialog_texts.size(), JapaneseDialogTexts().size());
}

TEST_F(EnglishSetTest, PicturesAndCursorAreCarried) {
  for (std::uint32_t id : {kNoImagePicture, kNoPreviewPicture}) {
    SCOPED_TRACE(id);
    auto english = std::find_if(English().pictures.begin(), English().pictures.end(),
                                [id](const PictureResource& p) { return p.id == id; });
    ASSERT_NE(english, English().pictures.end());
    EXPECT_EQ(english->width, 125);
    EXPECT_EQ(english->height, 85);
    EXPECT_FALSE(english->text.empty());
  }
  // Exactly one cursor, checked before the first element is used.
  ASSERT_EQ(English().cursors.size(), 1u);
  EXPECT_EQ(English().cursors[0].id, kHandCursor);
  EXPECT_EQ(English().cursors[0].shape, CursorShape::kPointingHand);
}

}  // namespace
}  // namespace lumora
