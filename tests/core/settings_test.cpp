/*
 * Exercises saving and loading of settings against real ini files in a temporary folder. Many
 * tests write a complete store, edit the file as text and load it through a new store into new
 * objects, so the results come from disk. A load reports whether the stored set was complete, and
 * a missing stand-by value switches stand-by off while the rest is still used. Further tests
 * settle whether the machine-wide or the per-user file is read and written, how the environment
 * chooses their paths, and how a folder argument and the journal settings are applied.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/app_settings.h"
#include "core/journal_settings.h"
#include "core/settings_store.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
  }

  // The per-user file sits in a subfolder that SetUp doesn't create, so its mere existence tells a
  // test that something was saved there.
  SettingsLocations Locations() const {
    return {(dir_ / "machine.ini").string(), (dir_ / "user" / "user.ini").string()};
  }
  // QSettings keeps a parsed copy of each file and rereads it only when its size or time
  // changed; a same-size rewrite within one clock tick would go unseen, so the time moves on.
  void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    const bool existed = fs::exists(path);
    // The old time has to be read before the stream below truncates the file and changes it.
    const fs::file_time_type before = existed ? fs::last_write_time(path) : fs::file_time_type{};
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the time is adjusted.
    std::ofstream(path) << text;
    if (existed)
      fs::last_write_time(path,
                          std::max(fs::last_write_time(path), before + std::chrono::seconds(1)));
  }
  std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // A store holding every value, with stand-by chosen by the user.
  void SaveFullStore(std::int32_t board) {
    // The values avoid the load defaults, for instance frame step 25 instead of 1 and 320 x 240
    // instead of 640 x 512. A value lost between save and load then shows up as a mismatch.
    SettingsStore store(Locations());
    AppSettings s;
    s.wakeup_mode = WakeupMode::kUser;
    s.mode = SourceKind::kCamera;
    s.sx = 100;
    s.sy = 110;
    s.xlng = 800;
    s.ylng = 600;
    s.maximized_window = 3;
    s.RememberDirectory(DirectoryKind::kMovie, u"/videos/日本語");
    s.RememberDirectory(DirectoryKind::kImageList, u"/lists");
    s.cap_mode_fix = 1;
    s.capture_mode = 2;
    s.frame_step = 25;
    s.sub_type = 0xE436EB7Du;  // an RGB subtype's first word: above the signed range
    s.video_sub_type = 1;
    s.compress_range = CompressRange::kOn;
    s.camera_choice = {1, "genicam:Aravis-Fake-GV01"};
    ParamInfo p;
    p.type = SourceType::kImageList;
    p.sx = 8;
    p.sy = 16;
    p.xlng = 320;
    p.ylng = 240;
    p.loop_mode = 1;
    SetFieldText(p.param_name, u"/lists/a.lst");
    SaveSettings(store, SettingsKeys::ForBoard(board), s, p);
    // Copies are kept so that tests can compare a later load with exactly what was written.
    saved_settings_ = s;
    saved_param_ = p;
  }

  testing::TempDir folder_{"lumora2-settings"};
  fs::path dir_;
  AppSettings saved_settings_;
  ParamInfo saved_param_;
};

TEST_F(SettingsTest, EmptyStoreGivesEveryDefaultAndIsIncomplete) {
  SettingsStore store(Locations());
  AppSettings s;
  // Preset to a non-default value, so the comparison below also proves that the load resets it.
  s.wakeup_mode = WakeupMode::kUser;
  ParamInfo p;
  EXPECT_FALSE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));
  EXPECT_EQ(s, AppSettings{});
  // Stored low byte first, the word is 59 55 59 32 in hex, the four characters in order.
  EXPECT_EQ(s.sub_type, 0x32595559u);  // "YUY2"
  EXPECT_EQ(p.type, SourceType::kMovie);
  EXPECT_EQ(p.sx, 0);
  EXPECT_EQ(p.sy, 0);
  // These defaults come from the load itself; the initial record has zero for both sizes.
  EXPECT_EQ(p.xlng, 640);
  EXPECT_EQ(p.ylng, 512);
  EXPECT_EQ(p.loop_mode, 0);
  EXPECT_TRUE(FieldEmpty(p.param_name));
  // The board number isn't part of the stored record, so loading under the keys of board 0 still
  // leaves it at -1.
  EXPECT_EQ(p.board, -1);
}

TEST_F(SettingsTest, SaveThenLoadGivesBackEveryValueAndResumesStandby) {
  SaveFullStore(0);
  SettingsStore store(Locations());
  AppSettings s;
  ParamInfo p;
  // The third argument says whether to keep the stand-by already in `s` and `p`; false takes it
  // from the store.
  EXPECT_TRUE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));
  EXPECT_EQ(s, saved_settings_);
  EXPECT_EQ(p, saved_param_);
  EXPECT_EQ(s.wakeup_mode, WakeupMode::kUser);
}

TEST_F(SettingsTest, KeysUseThreeDigitBoardNumbers) {
  SettingsKeys keys = SettingsKeys::ForBoard(12);
  EXPECT_EQ(keys.board_key, "SOFTWARE\\TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B012");
  EXPECT_EQ(keys.standby_key, "SOFTWARE\\TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B012\\ParamInfo");
  SaveFullStore(12);
  const std::string text = ReadFile(dir_ / "machine.ini");
  // QSettings turns the first part of a key path into the ini section and joins the remaining
  // parts with backslashes. That is why "SOFTWARE" stands alone in brackets.
  EXPECT_NE(text.find("[SOFTWARE]\nTORVANE\\KT410SYS\\TOOLS\\Lumora2\\B012\\"), std::string::npos);
  EXPECT_NE(text.find("TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B012\\ParamInfo\\type=3"),
            std::string::npos);
  // The key contains a space, which QSettings writes as %20. A search for the plain name would
  // find nothing.
  EXPECT_NE(text.find("B012\\MAXIMIZED%20Window=3"), std::string::npos);
  SettingsStore store(Locations());
  AppSettings s;
  ParamInfo p;
  EXPECT_FALSE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));  // other board
}

TEST_F(SettingsTest, MissingStandbyValueTurnsStandbyOff) {
  SaveFullStore(0);
  std::string text = ReadFile(dir_ / "machine.ini");
  const auto at = text.find("ParamInfo\\loop_mode=1\n");
  ASSERT_NE(at, std::string::npos);
  // `at` points into the middle of a line, since the key has a long prefix. Searching back to the
  // previous newline and forward to the next removes the whole line and leaves no broken entry
  // behind.
  const auto line_start = text.rfind('\n', at) + 1;
  text.erase(line_start, text.find('\n', at) + 1 - line_start);
  WriteFile(dir_ / "machine.ini", text);

  SettingsStore store(Locations());
  AppSettings s;
  ParamInfo p;
  EXPECT_FALSE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));
  // One missing stand-by value is enough to switch stand-by off, yet the values that were found
  // are still loaded: loop_mode gets its default while param_name keeps the stored path.
  EXPECT_EQ(s.wakeup_mode, WakeupMode::kNone);
  EXPECT_EQ(p.loop_mode, 0);
  EXPECT_EQ(FieldText(p.param_name), u"/lists/a.lst");
}

// A store written before the camera choice was kept still resumes its stand-by.
TEST_F(SettingsTest, AStoreWithoutTheCameraChoiceLoadsWholeWithoutOne) {
  SaveFullStore(0);
  std::string text = ReadFile(dir_ / "machine.ini");
  EXPECT_NE(text.find("ParamInfo\\CameraId=genicam:Aravis-Fake-GV01\n"), std::string::npos);
  EXPECT_NE(text.find("ParamInfo\\CameraIdNumber=1\n"), std::string::npos);
  // Both lines are removed, as in a store that has no camera choice at all.
  for (const std::string name : {"CameraId=", "CameraIdNumber="}) {
    const auto at = text.find("ParamInfo\\" + name);
    ASSERT_NE(at, std::string::npos);
    const auto line_start = text.rfind('\n', at) + 1;
    text.erase(line_start, text.find('\n', at) + 1 - line_start);
  }
  WriteFile(dir_ / "machine.ini", text);

  SettingsStore store(Locations());
  AppSettings s;
  // Leftover content, to show that the load clears the choice when the file has none instead of
  // leaving the old one.
  s.camera_choice = {3, "left over"};
  ParamInfo p;
  // The camera choice is optional: without it the load still counts as complete, and stand-by is
  // resumed.
  EXPECT_TRUE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));
  EXPECT_EQ(s.wakeup_mode, WakeupMode::kUser);
  EXPECT_TRUE(s.camera_choice.empty());
  EXPECT_EQ(s.camera_choice, CameraChoice{});
}

TEST_F(SettingsTest, CaptureValuesAreIgnoredUnlessTheModeIsFixed) {
  WriteFile(dir_ / "machine.ini",
            "[SOFTWARE]\nTORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\CapModeFix=0\n"
            "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\CaptureMode=2\n"
            "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\FrameStep=9\n");
  SettingsStore store(Locations());
  AppSettings s;
  ParamInfo p;
  // The file holds a capture mode and a frame step, but with CapModeFix at 0 they are skipped and
  // the defaults 0 and 1 apply.
  LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p);
  EXPECT_EQ(s.capture_mode, 0);
  EXPECT_EQ(s.frame_step, 1);

  SaveFullStore(1);
  // The lambda is evaluated before WriteFile opens the file, so it still reads the old text. Board
  // 0 already has CapModeFix=0, so the search hits the entry of board 1. The replacement has the
  // same 12 characters, which leaves the file size unchanged; the time step in WriteFile is what
  // makes QSettings notice the edit.
  WriteFile(dir_ / "machine.ini", [&] {
    std::string text = ReadFile(dir_ / "machine.ini");
    text.replace(text.find("CapModeFix=1"), 12, "CapModeFix=0");
    return text;
  }());
  SettingsStore again(Locations());
  EXPECT_TRUE(LoadSettings(again, SettingsKeys::ForBoard(1), false, s, p))
      << "skipped capture values do not make the load incomplete";
  EXPECT_EQ(s.capture_mode, 0);
  EXPECT_EQ(s.frame_step, 1);
}

// A host's record belongs to that one run. Saving under host stand-by writes the mode as none and
// must not overwrite the image list the user stored earlier.
TEST_F(SettingsTest, HostStandbySavesAsNoneAndLeavesTheStoredRecordAlone) {
  SaveFullStore(0);
  SettingsStore store(Locations());
  AppSettings s = saved_settings_;
  s.wakeup_mode = WakeupMode::kHost;
  ParamInfo host;
  host.type = SourceType::kMovie;
  SetFieldText(host.param_name, u"/host/movie.avi");
  SaveSettings(store, SettingsKeys::ForBoard(0), s, host);

  // A new store reads the result back, so it is the file that is tested and not what the saving
  // store remembers.
  SettingsStore reread(Locations());
  AppSettings loaded;
  ParamInfo p;
  LoadSettings(reread, SettingsKeys::ForBoard(0), false, loaded, p);
  EXPECT_EQ(loaded.wakeup_mode, WakeupMode::kNone);
  EXPECT_EQ(p.type, SourceType::kImageList);
  EXPECT_EQ(FieldText(p.param_name), u"/lists/a.lst");
}

TEST_F(SettingsTest, KeepStandbyLeavesTheCommandLineRecord) {
  SaveFullStore(0);
  SettingsStore store(Locations());
  AppSettings s;
  s.wakeup_mode = WakeupMode::kHost;
  ParamInfo p;
  p.board = 0;
  SetFieldText(p.param_name, u"/host/movie.avi");
  const ParamInfo before = p;
  // With true, the stand-by mode and the record from the command line stay as they are, while the
  // other settings, such as the camera mode checked below, still come from the store.
  EXPECT_TRUE(LoadSettings(store, SettingsKeys::ForBoard(0), true, s, p));
  EXPECT_EQ(p, before);
  EXPECT_EQ(s.wakeup_mode, WakeupMode::kHost);
  EXPECT_EQ(s.mode, SourceKind::kCamera);
}

TEST_F(SettingsTest, CompressRangeKeepsTheStoredNumber) {
  // Any number but 0 switches the expansion on; the number itself is written back unchanged.
  WriteFile(dir_ / "machine.ini",
            "[SOFTWARE]\nTORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\CompressRange=2\n");
  SettingsStore store(Locations());
  AppSettings s;
  ParamInfo p;
  LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p);
  EXPECT_TRUE(CompressRangeOn(s.compress_range));
  // The file text is checked because a number normalised to 1 would still pass CompressRangeOn.
  SaveSettings(store, SettingsKeys::ForBoard(0), s, p);
  EXPECT_NE(ReadFile(dir_ / "machine.ini").find("CompressRange=2"), std::string::npos);

  s.compress_range = CompressRange::kOff;
  EXPECT_FALSE(CompressRangeOn(s.compress_range));
  SaveSettings(store, SettingsKeys::ForBoard(0), s, p);
  EXPECT_NE(ReadFile(dir_ / "machine.ini").find("CompressRange=0"), std::string::npos);
}

TEST_F(SettingsTest, StringsOver520BytesAreMissing) {
  // Lengths count in two-byte units, so 260 characters are exactly 520 bytes and 261 are 522.
  const std::string fits(260, 'a'), too_long(261, 'a');
  WriteFile(dir_ / "machine.ini", "[k]\nfits=" + fits + "\nlong=" + too_long +
                                      "\nnumber=12\nhuge=4294967296\n"
                                      "word=4294967295\ntext=abc\n");
  SettingsStore store(Locations());
  TextField field{};
  SetFieldText(field, u"old");
  // A failed read returns false and leaves the field as it was.
  EXPECT_FALSE(store.ReadString(SettingsRoot::kMachine, "k", "long", field));
  EXPECT_EQ(FieldText(field), u"old");
  EXPECT_TRUE(store.ReadString(SettingsRoot::kMachine, "k", "fits", field));
  // A stored string may fill all 260 units, leaving no room for a terminator. SetFieldText is
  // stricter and stops at 259.
  EXPECT_EQ(FieldText(field).size(), 260u);
  EXPECT_EQ(store.ReadNumber(SettingsRoot::kMachine, "k", "number"), 12);
  // 4294967296 needs 33 bits and counts as missing. The largest 32-bit word, 4294967295, is
  // accepted and comes back as -1, the same bits read as signed.
  EXPECT_EQ(store.ReadNumber(SettingsRoot::kMachine, "k", "huge"), std::nullopt);
  EXPECT_EQ(store.ReadNumber(SettingsRoot::kMachine, "k", "word"), -1);
  EXPECT_EQ(store.ReadNumber(SettingsRoot::kMachine, "k", "text"), std::nullopt);
  EXPECT_EQ(store.ReadNumber(SettingsRoot::kMachine, "absent", "number"), std::nullopt);
}

TEST_F(SettingsTest, StoredParamNameOver520BytesCountsAsMissing) {
  SaveFullStore(0);
  std::string text = ReadFile(dir_ / "machine.ini");
  const std::string old_line = "param_name=/lists/a.lst";
  // The replacement is one character over the limit. Unlike a cut path, which might name some
  // other file, it has to count as no value at all.
  text.replace(text.find(old_line), old_line.size(), "param_name=" + std::string(261, 'x'));
  WriteFile(dir_ / "machine.ini", text);
  SettingsStore store(Locations());
  AppSettings s;
  ParamInfo p;
  EXPECT_FALSE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));
  // The oversized name is handled like an absent one: the load is incomplete, stand-by is off and
  // the name is empty.
  EXPECT_EQ(s.wakeup_mode, WakeupMode::kNone);
  EXPECT_TRUE(FieldEmpty(p.param_name));
}

TEST_F(SettingsTest, RememberDirectoryKeepsUpTo259Characters) {
  AppSettings s;
  s.RememberDirectory(DirectoryKind::kMovie, std::u16string(259, u'd'));
  ASSERT_TRUE(s.RememberedDirectory(DirectoryKind::kMovie).has_value());
  EXPECT_EQ(s.RememberedDirectory(DirectoryKind::kMovie)->size(), 259u);
  // A path that is too long clears the remembered directory instead of keeping the earlier one.
  // This differs from SetFieldText, which leaves the old text in place.
  s.RememberDirectory(DirectoryKind::kMovie, std::u16string(260, u'd'));
  EXPECT_FALSE(s.RememberedDirectory(DirectoryKind::kMovie).has_value());
  s.RememberDirectory(DirectoryKind::kImageList, u"/lists");
  // An empty path clears the entry as well, so a caller sees nullopt and not an empty directory.
  s.RememberDirectory(DirectoryKind::kImageList, u"");
  EXPECT_FALSE(s.RememberedDirectory(DirectoryKind::kImageList).has_value());
  EXPECT_FALSE(s.RememberedDirectory(DirectoryKind::kMovie).has_value());
}

TEST_F(SettingsTest, LangAndUserAreReadMachineWideAndUserMovesTheRest) {
  WriteFile(dir_ / "machine.ini",
            "[SOFTWARE]\nTORVANE\\KT410SYS\\User=1\n"
            "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\Lang=2\n"
            "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\mode=1\n");
  // The per-user root holds its own Lang and User, which must not be used.
  WriteFile(dir_ / "user" / "user.ini",
            "[SOFTWARE]\nTORVANE\\KT410SYS\\User=0\n"
            "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\Lang=1\n"
            "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\mode=2\n");
  SettingsStore store(Locations());
  // The machine-wide file says 2 and the per-user file 1, so the value shows which one was read.
  EXPECT_EQ(ReadLanguage(store), 2);
  ASSERT_TRUE(ReadUserRoot(store));
  // ReadUserRoot just reports the choice. The caller has to switch the store before loading,
  // otherwise the board's values would still come from the machine root.
  store.SetSettingsRoot(SettingsRoot::kUser);
  AppSettings s;
  ParamInfo p;
  LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p);
  EXPECT_EQ(s.mode, SourceKind::kCamera);

  s.mode = SourceKind::kImageListOrFolder;
  SaveSettings(store, SettingsKeys::ForBoard(0), s, p);
  EXPECT_NE(ReadFile(dir_ / "user" / "user.ini").find("mode=1"), std::string::npos);
  // A save writes a WakeupMode entry, so its absence here shows that nothing was written to the
  // machine-wide file.
  EXPECT_EQ(ReadFile(dir_ / "machine.ini").find("WakeupMode"), std::string::npos);
}

// A missing User value and a stored 0 mean the same: stay with the machine root. A missing Lang
// reads as 0.
TEST_F(SettingsTest, NoUserValueKeepsTheMachineRoot) {
  SettingsStore store(Locations());
  EXPECT_FALSE(ReadUserRoot(store));
  EXPECT_EQ(ReadLanguage(store), 0);
  WriteFile(dir_ / "machine.ini", "[SOFTWARE]\nTORVANE\\KT410SYS\\User=0\n");
  SettingsStore again(Locations());
  EXPECT_FALSE(ReadUserRoot(again));
}

TEST_F(SettingsTest, DamagedOrUnreadableFilesGiveTheDefaults) {
  // Mixes a section header without its bracket, an open quote, bytes that aren't valid UTF-8 and a
  // run of 5000 brackets. The load has to come back with plain defaults.
  WriteFile(dir_ / "machine.ini",
            std::string("[SOFTWARE/TORVANE/KT410SYS/TOOLS/Lumora2/B000\nmode=\"1\n\x01\xff\xfe=") +
                std::string(5000, '[') + "\n");
  {
    SettingsStore store(Locations());
    AppSettings s;
    ParamInfo p;
    EXPECT_FALSE(LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p));
    EXPECT_EQ(s, AppSettings{});
  }
  if (::geteuid() != 0) {  // root reads every file, so the permission case needs a plain user
    fs::remove(dir_ / "machine.ini");
    WriteFile(dir_ / "machine.ini",
              "[SOFTWARE]\nTORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\mode=2\n");
    ::chmod((dir_ / "machine.ini").c_str(), 0);
    SettingsStore store(Locations());
    AppSettings s;
    ParamInfo p;
    LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p);
    // The stored mode is 2, which reads as the camera elsewhere, so kMovie shows that the default
    // was used and not the file.
    EXPECT_EQ(s.mode, SourceKind::kMovie);
  }
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeAndFailsSilently) {
  SaveFullStore(0);
  // Nothing except the ini file and folders may remain, so a save that goes through a temporary
  // file has to remove or rename it.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_TRUE(entry.path().filename() == "machine.ini" || entry.is_directory())
        << "left behind: " << entry.path();
  }
  // This path runs through machine.ini, a regular file, so its parent folder can't be created
  // whoever runs the test.
  SettingsStore store({(dir_ / "machine.ini" / "not_a_dir.ini").string(), Locations().user_file});
  AppSettings s;
  ParamInfo p;
  SaveSettings(store, SettingsKeys::ForBoard(0), s, p);  // must not throw or crash
  // The earlier file is read again to show that the failed save neither damaged nor replaced it.
  SettingsStore reread(Locations());
  AppSettings loaded;
  EXPECT_TRUE(LoadSettings(reread, SettingsKeys::ForBoard(0), false, loaded, p));
  EXPECT_EQ(loaded, saved_settings_);
}

// --- a machine-wide file this user cannot write ---------------------------------------------

constexpr char kMachineWide[] =
    "[SOFTWARE]\n"
    "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\Lang=2\n"
    "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\mode=1\n"
    "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\sx=33\n"
    "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B001\\mode=2\n"
    "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B001\\xlng=700\n";

TEST_F(SettingsTest, UnwritableMachineFileIsReadAndTheUserFileKeepsWhatIsSaved) {
  WriteFile(dir_ / "machine.ini", kMachineWide);
  // No write permission for anyone: read-only for root too.
  fs::permissions(dir_ / "machine.ini",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // "Lang" and "User" count only in the machine-wide file.
  WriteFile(dir_ / "user" / "user.ini",
            "[SOFTWARE]\nTORVANE\\KT410SYS\\User=1\nTORVANE\\KT410SYS\\TOOLS\\Lumora2\\Lang=1\n");
  // The full text is kept so that the later comparison catches any change to the file, not just a
  // changed mode.
  const std::string machine_before = ReadFile(dir_ / "machine.ini");
  {
    SettingsStore store(Locations());
    EXPECT_FALSE(store.machine_file_writable());
    EXPECT_EQ(ReadLanguage(store), 2);
    // User=1 stands in the per-user file alone, where it doesn't count, so the root stays
    // machine-wide.
    EXPECT_FALSE(ReadUserRoot(store));
    // The root is still the machine one although saves land in the per-user file: the redirection
    // happens inside the store, and callers don't have to switch roots.
    EXPECT_EQ(store.settings_root(), SettingsRoot::kMachine);
    AppSettings s;
    ParamInfo p;
    LoadSettings(store, SettingsKeys::ForBoard(0), false, s, p);
    EXPECT_EQ(s.mode, SourceKind::kImageListOrFolder);  // the machine-wide values
    EXPECT_EQ(s.sx, 33);
    s.mode = SourceKind::kCamera;
    s.xlng = 640;
    SaveSettings(store, SettingsKeys::ForBoard(0), s, p);
  }
  EXPECT_EQ(ReadFile(dir_ / "machine.ini"), machine_before);
  EXPECT_NE(ReadFile(dir_ / "user" / "user.ini").find("B000\\mode=2"), std::string::npos);

  // The next run: what was saved, and the machine-wide values of what was never saved.
  SettingsStore again(Locations());
  AppSettings s;
  ParamInfo p;
  LoadSettings(again, SettingsKeys::ForBoard(0), false, s, p);
  // Both files now hold a mode for board 0, 1 machine-wide and 2 per user; the saved per-user
  // value wins.
  EXPECT_EQ(s.mode, SourceKind::kCamera);
  EXPECT_EQ(s.sx, 33);
  EXPECT_EQ(s.xlng, 640);
  AppSettings other;
  LoadSettings(again, SettingsKeys::ForBoard(1), false, other, p);
  // Board 1 was not saved, so its mode 2 and width 700 can come from the machine-wide file alone.
  // The lookup falls back value by value and isn't switched over for the whole file.
  EXPECT_EQ(other.mode, SourceKind::kCamera);
  EXPECT_EQ(other.xlng, 700);
  // Even after a save to the per-user file, its Lang=1 is ignored in favour of the machine-wide 2.
  EXPECT_EQ(ReadLanguage(again), 2);
}

TEST_F(SettingsTest, MissingMachineFileInAFolderNobodyMayWriteKeepsTheSettingsPerUser) {
  // Both files lie in folders that don't exist yet, so the store has to find out whether it could
  // create them.
  const SettingsLocations locations{(dir_ / "etc" / "lumora2" / "machine.ini").string(),
                                    (dir_ / "config" / "lumora2" / "user.ini").string()};
  fs::create_directories(dir_ / "etc");
  // Read and search permission without any write bit: the folder can be entered, but no "lumora2"
  // folder is to be made in it.
  fs::permissions(dir_ / "etc", fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  AppSettings saved;
  saved.mode = SourceKind::kCamera;
  saved.wakeup_mode = WakeupMode::kUser;
  ParamInfo param;
  param.type = SourceType::kFolder;
  SetFieldText(param.param_name, u"/pictures");
  {
    SettingsStore store(locations);
    EXPECT_FALSE(store.machine_file_writable());
    SaveSettings(store, SettingsKeys::ForBoard(0), saved, param);
  }
  // Neither testing for write access nor saving may leave a folder behind in the protected place.
  EXPECT_FALSE(fs::exists(dir_ / "etc" / "lumora2"));
  ASSERT_TRUE(fs::exists(locations.user_file));

  SettingsStore again(locations);
  AppSettings loaded;
  ParamInfo loaded_param;
  // The per-user file alone is enough for a complete load, so stand-by is resumed although no
  // machine-wide file exists.
  EXPECT_TRUE(LoadSettings(again, SettingsKeys::ForBoard(0), false, loaded, loaded_param));
  EXPECT_EQ(loaded.mode, SourceKind::kCamera);
  EXPECT_EQ(loaded.wakeup_mode, WakeupMode::kUser);
  EXPECT_EQ(FieldText(loaded_param.param_name), u"/pictures");
}

TEST_F(SettingsTest, WritableMachineFileIsWhereTheSettingsGo) {
  // A missing file whose folders can be made counts as writable, as an existing writable one.
  SettingsStore missing({(dir_ / "a" / "b" / "machine.ini").string(), Locations().user_file});
  EXPECT_TRUE(missing.machine_file_writable());
  SaveFullStore(0);
  SettingsStore store(Locations());
  EXPECT_TRUE(store.machine_file_writable());
  // With a writable machine-wide file the save goes there, and the per-user file isn't even
  // created.
  EXPECT_FALSE(fs::exists(dir_ / "user" / "user.ini"));
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because a later setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name))
      old_ = old;
    // A null value means the variable is to be unset, which differs from setting it to an empty
    // text.
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    // An empty optional records that the variable didn't exist, so it is removed again instead of
    // being left empty.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // Copying is disabled because a second object would restore the old value at the wrong moment.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Holds just the pointer, so the name has to outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsLocations, EmptyVariablesCountAsUnset) {
  // HOME is fixed for all three blocks, so the default path doesn't depend on who runs the test.
  // The inner objects are destroyed first and put their variables back at the end of each block.
  ScopedEnvironment home("HOME", "/home/someone");
  {
    ScopedEnvironment machine("LUMORA2_MACHINE_SETTINGS", "");
    ScopedEnvironment user("LUMORA2_USER_SETTINGS", "");
    ScopedEnvironment config("XDG_CONFIG_HOME", "");
    const SettingsLocations locations = SettingsLocations::FromEnvironment();
    EXPECT_EQ(locations.machine_file, "/etc/lumora2/machine.ini");
    EXPECT_EQ(locations.user_file, "/home/someone/.config/lumora2/user.ini");
  }
  {
    ScopedEnvironment machine("LUMORA2_MACHINE_SETTINGS", nullptr);
    ScopedEnvironment user("LUMORA2_USER_SETTINGS", nullptr);
    ScopedEnvironment config("XDG_CONFIG_HOME", "/config");
    EXPECT_EQ(SettingsLocations::FromEnvironment().user_file, "/config/lumora2/user.ini");
  }
  {
    ScopedEnvironment machine("LUMORA2_MACHINE_SETTINGS", "/m.ini");
    ScopedEnvironment user("LUMORA2_USER_SETTINGS", "/u.ini");
    ScopedEnvironment config("XDG_CONFIG_HOME", "/config");
    // The two explicit variables are taken as complete file paths and win over XDG_CONFIG_HOME,
    // which supplies just a base folder.
    const SettingsLocations locations = SettingsLocations::FromEnvironment();
    EXPECT_EQ(locations.machine_file, "/m.ini");
    EXPECT_EQ(locations.user_file, "/u.ini");
  }
}

// An empty variable counts as unset: settings never go to "/lumora2/..." (or to "").
TEST(SettingsLocationsTest, EmptyVariablesCountAsUnset) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // The real environment is saved by hand here and restored by the loop at the end. The checks in
  // between are EXPECTs, which don't leave the function, so a failure can't skip the restore.
  std::vector<Saved> saved;
  for (const char* name :
       {"XDG_CONFIG_HOME", "HOME", "LUMORA2_USER_SETTINGS", "LUMORA2_MACHINE_SETTINGS"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("LUMORA2_USER_SETTINGS", "", 1);
  ::setenv("LUMORA2_MACHINE_SETTINGS", "", 1);
  SettingsLocations locations = SettingsLocations::FromEnvironment();
  EXPECT_EQ(locations.user_file, "/home/someone/.config/lumora2/user.ini");
  EXPECT_EQ(locations.machine_file, "/etc/lumora2/machine.ini");
  ::setenv("HOME", "", 1);
  locations = SettingsLocations::FromEnvironment();
  // A reverse search limited to position 0 is a prefix test: 0 would mean the path starts with
  // "/lumora2/".
  EXPECT_NE(locations.user_file.rfind("/lumora2/", 0), 0u) << locations.user_file;
  // With neither XDG_CONFIG_HOME nor HOME usable, /tmp takes the place of the home folder.
  EXPECT_EQ(locations.user_file, "/tmp/.config/lumora2/user.ini");
  for (const Saved& s : saved) {
    if (s.value)
      ::setenv(s.name, s.value->c_str(), 1);
    else
      ::unsetenv(s.name);
  }
}

TEST(FolderRule, ServesTheFolderInStandby) {
  ParamInfo p;
  // A value the rule has no business with, to show that it changes just the fields it needs.
  p.sx = 5;
  AppSettings s;
  // Success sets the type to folder, the loop mode to 0 and the name to the path, and puts the
  // stand-by mode on the user's side.
  ASSERT_TRUE(ApplyFolderRule(u"/data/pics", p, s));
  EXPECT_EQ(p.type, SourceType::kFolder);
  EXPECT_EQ(p.loop_mode, 0);
  EXPECT_EQ(FieldText(p.param_name), u"/data/pics");
  EXPECT_EQ(p.sx, 5);
  EXPECT_EQ(s.wakeup_mode, WakeupMode::kUser);

  ParamInfo untouched;
  AppSettings untouched_settings;
  // At 260 characters the path no longer fits beside its terminator. The rule then returns false
  // with both objects unchanged, so a caller can go on using them.
  EXPECT_FALSE(ApplyFolderRule(std::u16string(260, u'x'), untouched, untouched_settings));
  EXPECT_EQ(untouched, ParamInfo{});
  EXPECT_EQ(untouched_settings.wakeup_mode, WakeupMode::kNone);
}

// The journal is the board's own setting, a run's variable wins over it, and its size has a
// floor; it does not count toward complete settings (it is not part of the stored record).
TEST_F(SettingsTest, JournalSettingsOfTheBoardAndTheRun) {
  struct Case {
    const char* name;
    std::string ini;  // under [SOFTWARE], board 3
    const char* run_path;
    JournalSettings expected;
  };
  const std::string key = "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B003\\";
  // No case stores a size of its own except the two size cases. The default is 64 << 20 = 67108864
  // bytes; a stored 1048576 is taken as it is, while 10 is raised to the floor. A null or empty
  // run path falls back to the stored one, and an empty stored path means off.
  const std::vector<Case> cases = {
      {"nothing stored: off", "", nullptr, {"", kDefaultJournalMaxBytes}},
      {"stored path", key + "Journal=/var/tmp/j.jsonl\n", nullptr, {"/var/tmp/j.jsonl", 64 << 20}},
      {"empty stored path: off", key + "Journal=\n", nullptr, {"", kDefaultJournalMaxBytes}},
      {"the run's path wins",
       key + "Journal=/var/tmp/j.jsonl\n",
       "/tmp/run.jsonl",
       {"/tmp/run.jsonl", kDefaultJournalMaxBytes}},
      {"an empty run path counts as unset", key + "Journal=/a.jsonl\n", "", {"/a.jsonl", 64 << 20}},
      {"stored size", key + "JournalMaxSize=1048576\n", nullptr, {"", 1048576}},
      {"a size below the floor", key + "JournalMaxSize=10\n", nullptr, {"", kMinJournalMaxBytes}},
      {"another board's path",
       "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\Journal=/x\n",
       nullptr,
       {"", kDefaultJournalMaxBytes}},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "machine.ini", "[SOFTWARE]\n" + c.ini);
    // Each round rewrites the same file, so it gets a new store; the time step in WriteFile keeps
    // a cached copy from an earlier round from being reused.
    SettingsStore store(Locations());
    EXPECT_EQ(ReadJournalSettings(store, SettingsKeys::ForBoard(3), c.run_path), c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace lumora
