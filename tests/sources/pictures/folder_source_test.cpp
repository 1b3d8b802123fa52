/*
 * Checks how a picture folder becomes an image list. Plain tests cover the name filter and the
 * sort on made-up paths, and the FolderTest fixture then runs ScanImageFolder, which shows both
 * rules at work on real files. Each fixture test fills a temporary directory first, scans it, and
 * compares the entries, the count and the messages recorded by the port. Entries join folder and
 * name with a backslash on any platform, so the tests pass them through MapListPath before
 * touching the disk.
 */
#include "sources/pictures/folder_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

// Only the text after the last dot counts, or the whole name when there is no dot: "a.bmp.txt"
// fails on "txt", while "bmp123" passes because it begins with "bmp".
TEST(IsPictureFileNameTest, ExtensionPrefixRuleIsCaseSensitive) {
  for (const char* name : {"a.bmp", "a.jpg", "x.jpeg", "a.png", "a.gif", "a.bmpx", "a.pngold",
                           "bmp123", "pngfile", ".hidden.png", "a.b.gif", "archive.tar.png"})
    EXPECT_TRUE(IsPictureFileName(name)) << name;
  for (const char* name : {"a.jp", "A.BMP", "a.Jpg", "photo.TIFF", "IMG.JPG", "a.bmp.txt", "a.",
                           "Bmp", "a.tif", "readme"})
    EXPECT_FALSE(IsPictureFileName(name)) << name;
}

struct OrderCase {
  const char* name;
  std::vector<std::string> listed;  // as the listing returns them
  std::vector<std::string> sorted;
};

// The first listed path fixes a position and a length, and the characters found there are the sort
// key of every path. With "cap_0010.bmp" first the key is the four characters after "cap_". With
// "a1.bmp" first it is a single character, so "a10.bmp" has the key "1" and comes before "a2.bmp".
TEST(SortFolderEntriesTest, OrdersByTheNumberSpanOfTheFirstPath) {
  // The backslash ends the folder part, as in the entries a scan produces.
  const std::string f = "/p\\";
  const std::vector<OrderCase> cases = {
      {"numbered names, listing order 1",
       {f + "cap_0010.bmp", f + "cap_0001.bmp", f + "cap_0002.bmp"},
       {f + "cap_0001.bmp", f + "cap_0002.bmp", f + "cap_0010.bmp"}},
      {"numbered names, listing order 2",
       {f + "cap_0002.bmp", f + "cap_0010.bmp", f + "cap_0001.bmp"},
       {f + "cap_0001.bmp", f + "cap_0002.bmp", f + "cap_0010.bmp"}},
      {"span decides before the name",
       {f + "A_002.bmp", f + "B_001.bmp"},
       {f + "B_001.bmp", f + "A_002.bmp"}},
      {"one-digit span, tie broken by the whole path",
       {f + "a1.bmp", f + "a10.bmp", f + "a2.bmp"},
       {f + "a1.bmp", f + "a10.bmp", f + "a2.bmp"}},
      {"one-digit span, other listing order",
       {f + "a2.bmp", f + "a10.bmp", f + "a1.bmp"},
       {f + "a1.bmp", f + "a10.bmp", f + "a2.bmp"}},
      {"no digits in the first name: whole paths",
       {f + "title.png", f + "b2.png", f + "a9.png"},
       {f + "a9.png", f + "b2.png", f + "title.png"}},
      {"digits that end the name: no span",
       {f + "bmp123", f + "bmp2", f + "bmp13"},
       {f + "bmp123", f + "bmp13", f + "bmp2"}},
      {"digits of the folder are not the span",
       {"/p2024\\x_9.bmp", "/p2024\\x_10.bmp", "/p2024\\x_1.bmp"},
       {"/p2024\\x_1.bmp", "/p2024\\x_10.bmp", "/p2024\\x_9.bmp"}},
      // The span is taken after the last separator, however many levels the folder has.
      {"folder of several levels, Windows form",
       {"C:\\d1\\d22\\b_2.bmp", "C:\\d1\\d22\\a_3.bmp"},
       {"C:\\d1\\d22\\b_2.bmp", "C:\\d1\\d22\\a_3.bmp"}},
      {"folder of several levels, Linux form",
       {"/d1/d22\\b_2.bmp", "/d1/d22\\a_3.bmp"},
       {"/d1/d22\\b_2.bmp", "/d1/d22\\a_3.bmp"}},
      // The pieces at the span's place are "12", "1." and "mp": text, not numbers.
      {"other names have other text at the span",
       {f + "z_12.bmp", f + "z_1.bmp", f + "b.bmp"},
       {f + "z_1.bmp", f + "z_12.bmp", f + "b.bmp"}},
      // The tie between the two 1s is broken by the whole path: U+3042 before U+FF21.
      {"compared by UTF-16 code values",
       {f + "9_ａ.png", f + "1_あ.png", f + "1_Ａ.png"},
       {f + "1_あ.png", f + "1_Ａ.png", f + "9_ａ.png"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sorting works in place, so each case sorts a copy and leaves its table row as it was.
    std::vector<std::string> paths = c.listed;
    SortFolderEntries(paths);
    EXPECT_EQ(paths, c.sorted);
  }
}

TEST(SortFolderEntriesTest, ComparesUtf16CodeUnitsNotCodePoints) {
  // U+1F600 is a surrogate pair (D83D DE00) and sorts before U+FF21 in UTF-16, though after
  // it as a code point (and in UTF-8).
  std::vector<std::string> paths = {"/p\\Ａ.png", "/p\\😀.png"};
  SortFolderEntries(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"/p\\😀.png", "/p\\Ａ.png"}));
}

class FolderTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test writes files relative to
  // an empty path.
  void SetUp() override {
    dir_ = temp_.path();
    ASSERT_FALSE(dir_.empty());
  }
  // The unnamed stream is destroyed at the end of the statement, which closes the file before a
  // scan can see it.
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

  testing::TempDir temp_{"lumora2-dir"};
  std::filesystem::path dir_;
  testing::RecordingMessagePort port_;
};

// Three things must be left out: "cap_0004.JPG" for its upper-case extension, "notes.txt" for its
// type, and the directory "cap_0006.bmp", whose name alone would pass.
TEST_F(FolderTest, CollectsPictureFilesOnlyInNumberOrder) {
  // Every name has its digits in the same place, so the order does not depend on which name
  // the listing returns first.
  for (const char* name : {"cap_0010.bmp", "cap_0002.bmp", "cap_0001.bmp", ".ap_0003.png",
                           "cap_0004.JPG", "notes.txt", "cap_0005.jpeg"})
    Touch(name);
  std::filesystem::create_directory(dir_ / "cap_0006.bmp");
  BmpList list;
  // Set beforehand to show that a scan replaces the entries but leaves the speed alone.
  list.speed_ms = 321;
  ASSERT_EQ(ScanImageFolder(dir_.string(), port_, list), 0);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(list.speed_ms, 321);
  const std::string d = dir_.string() + "\\";
  EXPECT_EQ(list.entries,
            (std::vector<std::string>{d + "cap_0001.bmp", d + "cap_0002.bmp", d + ".ap_0003.png",
                                      d + "cap_0005.jpeg", d + "cap_0010.bmp"}));
  EXPECT_EQ(list.count, 5);
  for (const std::string& entry : list.entries)
    EXPECT_TRUE(std::filesystem::is_regular_file(MapListPath(entry))) << entry;
}

// The folder text is kept exactly as given, so "/" is followed by the added backslash. Neither
// name has digits, so whole paths decide the order.
TEST_F(FolderTest, FolderWithTrailingSeparatorGivesDoubledSeparatorsThatStillOpen) {
  Touch("x.jpeg");
  Touch("y.jpg");
  BmpList list;
  const std::string folder = dir_.string() + "/";
  ASSERT_EQ(ScanImageFolder(folder, port_, list), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.entries[0], folder + "\\x.jpeg");
  EXPECT_EQ(list.entries[1], folder + "\\y.jpg");
  EXPECT_TRUE(std::filesystem::is_regular_file(MapListPath(list.entries[0])));
}

// Nothing in the directory qualifies: two files have the wrong extension and "z.bmp" is a
// directory. A folder without pictures must therefore end like a missing one.
TEST_F(FolderTest, EmptyOrMissingFolderShowsMessage201) {
  Touch("IMG.JPG");
  Touch("photo.TIFF");
  std::filesystem::create_directory(dir_ / "z.bmp");
  for (const std::string& folder : {dir_.string(), dir_.string() + "/missing"}) {
    SCOPED_TRACE(folder);
    // A new port for each folder keeps the count of shown messages at one per scan.
    testing::RecordingMessagePort port;
    BmpList list;
    // Stale contents show that a failed scan also empties the list instead of leaving the previous
    // one.
    list.count = 4;
    list.entries = {"a", "b", "c", "d"};
    EXPECT_EQ(ScanImageFolder(folder, port, list), -1);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.entries.empty());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, FormatString(string_id::kBadFolder, folder.c_str()));
    // The check above ties the message to its string resource; this one pins the wording itself,
    // with the folder filled in.
    EXPECT_EQ(port.shown[0].text, "フォルダの指定に誤りがあります(" + folder + ")。");
    EXPECT_EQ(port.shown[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(port.shown[0].caption, "Lumora2");
  }
}

}  // namespace
}  // namespace lumora
