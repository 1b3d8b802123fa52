/*
 * Checks both readers, the writer and the path mapping for picture list files, mostly with tables
 * of cases run on bytes in memory. The viewer form turns the speed into a number and keeps doubled
 * backslashes, while the editing form keeps the speed text and undoes the doubling, so one file
 * gives two different results. The encoder's output is fed back into the readers, and a round trip
 * over a real file also checks the stored bytes. Tests that touch the disk work in a temporary
 * folder, and a recording port catches the messages shown.
 */
#include "sources/pictures/image_list_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

// Takes the length from the view and not from a terminator, so a NUL inside the text and bytes
// above 0x7F reach the parser unchanged.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Written by the editor for a list of two Windows paths: the reference layout.
constexpr std::string_view kTwoEntryList =
    "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=2\r\nC:\\\\a\\\\b.bmp\r\nD:\\\\c.png\r\n";

// For a case with result -1 the entries must be left empty and the speed is not looked at, because
// the loop then expects a speed of 0. The length of entries also serves as the expected count.
struct ViewerCase {
  const char* name;
  std::string_view contents;
  int result;
  std::int32_t speed_ms;
  std::vector<std::string> entries;
};

TEST(ReadImageListTest, ReadsTheFileAsTheViewerDoes) {
  using namespace std::string_view_literals;
  const std::vector<ViewerCase> cases = {
      {"written by the editor", kTwoEntryList, 0, 100, {"C:\\\\a\\\\b.bmp", "D:\\\\c.png"}},
      {"lone LF line ends",
       "[VIEW SPEED]\n100\n[BMP LIST]\nNum of list=2\nx.bmp\ny.bmp\n",
       0,
       100,
       {"x.bmp", "y.bmp"}},
      {"no line end after the last line",
       "[VIEW SPEED]\n5\n[BMP LIST]\nNum of list=1\nx.bmp",
       0,
       5,
       {"x.bmp"}},
      {"count 0", "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=0\r\n", 0, 100, {}},
      {"more entries counted than lines",
       "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=3\r\na.bmp\r\nb.bmp\r\n",
       0,
       100,
       {"a.bmp", "b.bmp", ""}},
      {"lines after the last entry ignored",
       "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=2\r\na\r\nb\r\nc\r\nd\r\n",
       0,
       100,
       {"a", "b"}},
      {"count x7 is 0", "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=x7\r\na\r\n", 0, 100, {}},
      {"speed 120ms is 120",
       "[VIEW SPEED]\r\n120ms\r\n[BMP LIST]\r\nNum of list=0\r\n",
       0,
       120,
       {}},
      {"speed with blanks and sign",
       "[VIEW SPEED]\r\n  +75\r\n[BMP LIST]\r\nNum of list=0\r\n",
       0,
       75,
       {}},
      {"speed without digits is 0",
       "[VIEW SPEED]\r\nfast\r\n[BMP LIST]\r\nNum of list=0\r\n",
       0,
       0,
       {}},
      {"first 12 characters of line 4 dropped whatever they are",
       "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNUM OF LIST:1\r\na\r\n",
       0,
       1,
       {"a"}},
      {"short line 4 is count 0", "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\n12\r\na\r\n", 0, 1, {}},
      {"NUL ends the entry",
       "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=2\r\nab\0cd\r\ne\r\n"sv,
       0,
       1,
       {"ab", "e"}},
      {"entry kept unchanged, blanks included",
       "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=1\r\n a\\b \r\n",
       0,
       1,
       {" a\\b "}},
      {"file ends before line 4: count 0", "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\n", 0, 1, {}},
      {"first line with a trailing blank",
       "[VIEW SPEED] \r\n1\r\n[BMP LIST]\r\nNum of list=0\r\n",
       -1,
       0,
       {}},
      {"first line in lower case",
       "[view speed]\r\n1\r\n[BMP LIST]\r\nNum of list=0\r\n",
       -1,
       0,
       {}},
      {"third line wrong", "[VIEW SPEED]\r\n1\r\n[BMP  LIST]\r\nNum of list=0\r\n", -1, 0, {}},
      {"byte-order mark",
       "\xEF\xBB\xBF[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=0\r\n",
       -1,
       0,
       {}},
      {"empty file", "", -1, 0, {}},
      {"negative count", "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=-1\r\n", -1, 0, {}},
      {"absurd count", "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=2147483647\r\n", -1, 0, {}},
      {"count beyond 32 bits",
       "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=99999999999999999999\r\n",
       -1,
       0,
       {}},
      // The magnitude saturates: more than 19 digits never wrap around to a small count.
      {"count of 2^64 + 1 (20 digits)",
       "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=18446744073709551617\r\n",
       -1,
       0,
       {}},
      {"negative count of 2^64 - 1",
       "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=-18446744073709551615\r\n",
       -1,
       0,
       {}},
  };
  for (const ViewerCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpList list;
    // No case expects 999, so a parser that leaves the old speed in place fails here, on damaged
    // files too, where 0 is expected.
    list.speed_ms = 999;
    ASSERT_EQ(ParseImageList(Bytes(c.contents), TextLocale::kJapanese, list), c.result);
    EXPECT_EQ(list.speed_ms, c.result == 0 ? c.speed_ms : 0);
    EXPECT_EQ(list.count, static_cast<std::int32_t>(c.entries.size()));
    EXPECT_EQ(list.entries, c.entries);
  }
}

struct EditorCase {
  const char* name;
  std::string_view contents;
  int result;
  std::string speed_text;
  std::vector<std::string> entries;
};

TEST(ReadImageListForEditingTest, UnescapesEntriesAndKeepsTheSpeedText) {
  // A backslash is dropped and the character after it is kept. Three backslashes before b thus
  // give one from the first two, the third goes, and b stays; a lone one at the end of the line
  // just disappears.
  const std::vector<EditorCase> cases = {
      {"written by the editor", kTwoEntryList, 0, "0100", {"C:\\a\\b.bmp", "D:\\c.png"}},
      {"single backslashes are dropped",
       "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\nC:\\a\\b.bmp\r\n",
       0,
       "100",
       {"C:ab.bmp"}},
      {"backslash at the end removed",
       "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\nx\\\r\n",
       0,
       "100",
       {"x"}},
      {"three backslashes give one, and the next character stays",
       "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\na\\\\\\b\r\n",
       0,
       "100",
       {"a\\b"}},
      // As the viewer finds it (issue 17, item 6).
      {"negative count is damaged",
       "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=-3\r\na\r\n",
       -1,
       "",
       {}},
      {"speed text unchanged",
       "[VIEW SPEED]\r\n 12 ms\r\n[BMP LIST]\r\nNum of list=0\r\n",
       0,
       " 12 ms",
       {}},
      {"keyword mismatch", "[VIEW SPEED]\r\n100\r\n[BMP LIST] \r\nNum of list=0\r\n", -1, "", {}},
      {"absurd count", "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=2000000000\r\n", -1, "", {}},
  };
  for (const EditorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditedImageList list;
    ASSERT_EQ(ParseImageListForEditing(Bytes(c.contents), TextLocale::kJapanese, list), c.result);
    EXPECT_EQ(list.speed_text, c.speed_text);
    EXPECT_EQ(list.entries, c.entries);
  }
}

TEST(WriteImageListTest, WritesTheLayoutByteForByte) {
  std::vector<std::uint8_t> out;
  std::string refused;
  const std::vector<std::string> entries = {"C:\\a\\b.bmp", "D:\\c.png"};
  ASSERT_TRUE(EncodeImageList("0100", entries, TextLocale::kJapanese, out, refused));
  EXPECT_EQ(std::string(out.begin(), out.end()), kTwoEntryList);
  // The viewer keeps the pairs, the editor gives back the entry; the viewer reads 100.
  BmpList viewer;
  ASSERT_EQ(ParseImageList(out, TextLocale::kJapanese, viewer), 0);
  EXPECT_EQ(viewer.entries[0], "C:\\\\a\\\\b.bmp");
  EXPECT_EQ(viewer.speed_ms, 100);
}

// An unreadable file and an empty one both give an empty string. A check that something is absent
// passes on that, so pair it with one that must find something, as the round trip below does.
std::string Contents(const std::filesystem::path& file) {
  const auto bytes = ReadWholeFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

using testing::TempDir;

// Closes the descriptor at the end of the scope, also when an ASSERT returns early, and leaves a
// negative one from a failed open alone. Do not copy it, as both copies would close the same
// number.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0)
      close(fd);
  }
};

TEST(ImageListRoundTripTest, JapaneseNamesSurviveEditorWriteViewerReadEditorRead) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "リスト.lst";
  // "ソ" and "表" end in the byte 0x5C in code page 932: they must not be taken for backslashes.
  const std::vector<std::string> entries = {"C:\\画像\\ソフト表示_001.bmp",
                                            "/home/利用者/写真/ソ.png", "\\\\server\\共有\\ｶﾅ.jpg"};
  testing::RecordingMessagePort port;
  {
    // The inner scope closes the writing descriptor before the file is opened by path, so nothing
    // tied to it, such as a lock, can disturb the viewer's read.
    Fd fd{open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644)};
    ASSERT_GE(fd.fd, 0);
    ASSERT_EQ(WriteImageList(fd.fd, "250", entries, TextLocale::kJapanese, port, "editor"), 0);
  }
  const std::string raw = Contents(file);
  // "ソ" is 0x83 0x5C in code page 932; the doubling applies to real backslashes only.
  EXPECT_NE(raw.find("C:\\\\\x89\xE6\x91\x9C\\\\\x83\x5C\x83t\x83g\x95\x5C"), std::string::npos);
  // These three bytes are 画 in UTF-8, so finding them would mean the text was stored without
  // conversion.
  EXPECT_EQ(raw.find("\xE7\x94\xBB"), std::string::npos);  // no UTF-8 left

  BmpList viewer;
  ASSERT_EQ(ReadImageList(file, TextLocale::kJapanese, port, viewer), 0);
  EXPECT_EQ(viewer.speed_ms, 250);
  ASSERT_EQ(viewer.count, 3);
  EXPECT_EQ(viewer.entries[0], "C:\\\\画像\\\\ソフト表示_001.bmp");
  EXPECT_EQ(viewer.entries[1], "/home/利用者/写真/ソ.png");
  EXPECT_EQ(MapListPath(viewer.entries[1]), "/home/利用者/写真/ソ.png");

  Fd fd{open(file.c_str(), O_RDWR)};
  EditedImageList edited;
  ASSERT_EQ(ReadImageListForEditing(fd.fd, TextLocale::kJapanese, edited), 0);
  EXPECT_EQ(edited.speed_text, "250");
  // This covers the server path as well: its two leading backslashes are stored as four and must
  // come back as two.
  EXPECT_EQ(edited.entries, entries);
  EXPECT_TRUE(port.shown.empty());
}

// The viewer form reads code page 1252 with the English locale too, not only the editor form.
TEST(ReadImageListTest, EnglishLocaleReadsCodePage1252InTheViewerForm) {
  // The literal is split after \xDC because a hex escape takes in every hex digit that follows,
  // and the b and e of "bersicht" are such digits.
  const std::string contents =
      "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\n"
      "C:\\\\Bilder\\\\\xDC"
      "bersicht\x96\x80.bmp\r\n";
  BmpList list;
  ASSERT_EQ(ParseImageList(Bytes(contents), TextLocale::kEnglish, list), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0], "C:\\\\Bilder\\\\Übersicht–€.bmp");
  // The same bytes in the Japanese code page are other characters.
  ASSERT_EQ(ParseImageList(Bytes(contents), TextLocale::kJapanese, list), 0);
  // A wrong code page is no error: the parser returns 0, and 0xDC, which is Ü in code page 1252,
  // comes out as a half-width katakana.
  EXPECT_NE(list.entries[0], "C:\\\\Bilder\\\\Übersicht–€.bmp");
}

// The largest accepted count is accepted (the limit is inclusive), in both forms.
TEST(ReadImageListTest, TheLargestAcceptedCountIsAccepted) {
  // Writes only the count and no entry lines. Both readers fill the missing entries with empty
  // ones, so the limit can be tested without a long file.
  const auto with_count = [](std::int64_t count) {
    return "[VIEW SPEED]\r\n1\r\n[BMP LIST]\r\nNum of list=" + std::to_string(count) + "\r\n";
  };
  BmpList list;
  ASSERT_EQ(ParseImageList(Bytes(with_count(kMaxImageListEntries)), TextLocale::kJapanese, list),
            0);
  EXPECT_EQ(list.count, kMaxImageListEntries);
  EXPECT_EQ(list.entries.size(), static_cast<std::size_t>(kMaxImageListEntries));
  EXPECT_EQ(
      ParseImageList(Bytes(with_count(kMaxImageListEntries + 1)), TextLocale::kJapanese, list), -1);
  EditedImageList edited;
  EXPECT_EQ(ParseImageListForEditing(Bytes(with_count(kMaxImageListEntries)), TextLocale::kJapanese,
                                     edited),
            0);
  EXPECT_EQ(edited.entries.size(), static_cast<std::size_t>(kMaxImageListEntries));
  EXPECT_EQ(ParseImageListForEditing(Bytes(with_count(kMaxImageListEntries + 1)),
                                     TextLocale::kJapanese, edited),
            -1);
}

TEST(ImageListRoundTripTest, EnglishLocaleUsesCodePage1252) {
  std::vector<std::uint8_t> out;
  std::string refused;
  const std::vector<std::string> entries = {"C:\\Bilder\\Übersicht–€.bmp"};
  ASSERT_TRUE(EncodeImageList("100", entries, TextLocale::kEnglish, out, refused));
  const std::string raw(out.begin(), out.end());
  EXPECT_NE(raw.find("\xDC"
                     "bersicht\x96\x80.bmp\r\n"),
            std::string::npos);
  EditedImageList edited;
  ASSERT_EQ(ParseImageListForEditing(out, TextLocale::kEnglish, edited), 0);
  EXPECT_EQ(edited.entries, entries);
  // Japanese text has no place in code page 1252.
  EXPECT_FALSE(EncodeImageList("100", std::vector<std::string>{"C:\\画像.bmp"},
                               TextLocale::kEnglish, out, refused));
}

// Byte 0xC4 is a half-width katakana in code page 932 and a capital A with diaeresis in 1252.
TEST(ImageListRoundTripTest, LangSettingChoosesTheCodePageOfListPaths) {
  const std::vector<std::uint8_t> list =
      Bytes("[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\nC:\\\\\xC4.bmp\r\n");
  struct Case {
    std::int32_t lang;
    const char* path;
  };
  // Settings 1 and 2 both read 0xC4 as Ä through code page 1252, and only 0 leads to code page 932
  // here.
  const Case cases[] = {{0, "C:\\ﾄ.bmp"}, {1, "C:\\Ä.bmp"}, {2, "C:\\Ä.bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    EditedImageList edited;
    ASSERT_EQ(ParseImageListForEditing(list, TextLocaleOfLang(c.lang), edited), 0);
    EXPECT_EQ(edited.entries, std::vector<std::string>{c.path});
  }
}

TEST(WriteImageListTest, RefusesEntriesThatWouldReadBackAsAnotherPath) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string refused;
  };
  // The first case holds two names that code page 932 lacks, and the message must contain the
  // earlier one.
  const std::vector<Case> cases = {
      {"character outside code page 932", {"C:\\ok.bmp", "C:\\😀.bmp", "C:\\é.bmp"}, "C:\\😀.bmp"},
      {"backslash inside a Linux file name", {"/tmp/a\\b.bmp"}, "/tmp/a\\b.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path file = dir.path() / "old.lst";
    { std::ofstream(file, std::ios::binary) << kTwoEntryList; }
    // Opened without O_TRUNC, so the old list is still there when the writer is called and any
    // loss is the writer's own.
    Fd fd{open(file.c_str(), O_RDWR)};
    testing::RecordingMessagePort port;
    // The entries have to be checked before the file is changed: in the first case "C:\ok.bmp"
    // could be encoded, yet nothing may be written.
    EXPECT_EQ(WriteImageList(fd.fd, "100", c.entries, TextLocale::kJapanese, port, "editor"), -1);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].caption, "editor");
    EXPECT_EQ(port.shown[0].icon, MessageIcon::kWarning);
    EXPECT_NE(port.shown[0].text.find(c.refused), std::string::npos);
    // The previous list stays intact.
    EXPECT_EQ(std::filesystem::file_size(file), kTwoEntryList.size());
  }
}

TEST(WriteImageListTest, ReplacesTheWholeFileAndWritesLongPathsWhole) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "l.lst";
  { std::ofstream(file, std::ios::binary) << std::string(5000, 'x'); }
  // The path is 1 + 300 + 1 + 200 + 4 = 506 characters. Its 300-letter folder name is over the
  // usual Linux limit of 255 bytes, so the entry cannot name a real file, and writing must succeed
  // all the same.
  const std::string long_path = "/" + std::string(300, 'd') + "/" + std::string(200, 'f') + ".bmp";
  Fd fd{open(file.c_str(), O_RDWR)};
  testing::RecordingMessagePort port;
  ASSERT_EQ(WriteImageList(fd.fd, "50", std::vector<std::string>{long_path}, TextLocale::kJapanese,
                           port, "editor"),
            0);
  const std::string raw = Contents(file);
  // The new text has 45 + 506 + 2 = 553 bytes against the 5000 there before, so a writer that does
  // not shorten the file would leave a tail of x and fail this comparison.
  EXPECT_EQ(raw, "[VIEW SPEED]\r\n50\r\n[BMP LIST]\r\nNum of list=1\r\n" + long_path + "\r\n");
}

TEST(ReadImageListTest, ShowsTheMessagesOfTheViewer) {
  TempDir dir;
  const std::filesystem::path damaged = dir.path() / "damaged.lst";
  { std::ofstream(damaged, std::ios::binary) << "[VIEW SPEED] \r\n100\r\n"; }
  const std::filesystem::path held = dir.path() / "held.lst";
  { std::ofstream(held, std::ios::binary) << kTwoEntryList; }
  Fd editor{open(held.c_str(), O_RDWR)};
  // A flock belongs to the open file and not to the process, so it also conflicts with a second
  // open of the file inside this test. The list itself is well formed, which leaves the lock as
  // the reason for the expected failure. The descriptor has to stay open until the loop is over.
  ASSERT_EQ(flock(editor.fd, LOCK_EX | LOCK_NB), 0);  // as the editor holds its list

  struct Case {
    std::filesystem::path path;
    std::uint32_t text;
  };
  for (const Case& c :
       {Case{dir.path() / "missing.lst", string_id::kListOpenError},
        Case{damaged, string_id::kListDamaged}, Case{held, string_id::kListOpenError},
        Case{dir.path(), string_id::kListOpenError}}) {
    SCOPED_TRACE(c.path.string());
    testing::RecordingMessagePort port;
    BmpList list;
    // A stale count shows whether a failed read resets the list; it must be 0 afterwards.
    list.count = 7;
    EXPECT_EQ(ReadImageList(c.path, TextLocale::kJapanese, port, list), -1);
    EXPECT_EQ(list.count, 0);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, LoadString(c.text));
    EXPECT_EQ(port.shown[0].caption, "Lumora2");
    EXPECT_EQ(port.shown[0].icon, MessageIcon::kWarning);
  }
}

TEST(MapListPathTest, MapsWindowsAndLinuxPaths) {
  // The mapping depends on these variables: without one for C the drive becomes the root, and with
  // D set to "/media/data/" the entry d:\pics\x.bmp becomes /media/data/pics/x.bmp, the closing
  // slash not doubled.
  unsetenv("LUMORA2_DRIVE_C");
  setenv("LUMORA2_DRIVE_D", "/media/data/", 1);
  struct Case {
    std::string entry;
    std::string path;
  };
  // Runs of separators collapse, so the pairs the viewer reader keeps lead to the same path as
  // single ones. The 1 in "1:\a.bmp" is no drive letter, so only its backslash changes.
  const std::vector<Case> cases = {
      {"C:\\a\\b.bmp", "/a/b.bmp"},
      {"C:\\\\a\\\\b.bmp", "/a/b.bmp"},  // as the viewer reader keeps it
      {"c:\\a.bmp", "/a.bmp"},
      {"d:\\pics\\x.bmp", "/media/data/pics/x.bmp"},
      {"\\\\server\\share\\a.bmp", "/server/share/a.bmp"},
      {"/home/u/a.bmp", "/home/u/a.bmp"},
      {"/home/u//a.bmp", "/home/u/a.bmp"},
      {"pics\\a.bmp", "pics/a.bmp"},
      {"1:\\a.bmp", "1:/a.bmp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapListPath(c.entry).string(), c.path) << c.entry;
  // The loop uses EXPECT and not ASSERT, so this line is reached after a failed case as well, and
  // the variable does not leak into later tests.
  unsetenv("LUMORA2_DRIVE_D");
}

}  // namespace
}  // namespace lumora
