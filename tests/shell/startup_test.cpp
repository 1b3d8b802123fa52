/*
 * Runs the application's startup with the argument lists of its different start forms and checks
 * what it did through fake ports. The fixture holds one shared log to which the board, object,
 * chooser, frame and system fakes append, so a test can check the order of steps across them.
 * Settings go through real ini files in a temporary folder: a test seeds them first, then Run
 * opens a new store on the same files and starts a new application. Message boxes are recorded
 * apart from the log. Tests then compare the return value, the log, the recorded boxes and the
 * application's context.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/app_settings.h"
#include "fake_ports.h"
#include "shell/lumora_app.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::FakeBoard;
using testing::FakeChooser;
using testing::FakeFrame;
using testing::FakeObjects;
using testing::FakeSystem;

// Builds the nine-field host form in the order the parser reads it: board, type, name, loop_mode,
// sx, sy, xlng, ylng, event. The fixed middle part means no loop, origin 0,0 and 640 x 480.
std::vector<std::u16string> HostArguments(const std::u16string& board, const std::u16string& type,
                                          const std::u16string& name,
                                          const std::u16string& event = u"HostReady") {
  return {board, type, name, u"0", u"0", u"0", u"640", u"480", event};
}

// The fakes live as long as one test, while store and application are replaced by each Run. State
// left in the fakes therefore carries over when a test calls Run more than once.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    // A fatal failure in SetUp keeps the test body from running, so no test works with ini paths
    // built on an empty folder.
    ASSERT_FALSE(dir_.empty());
  }

  // Seeding stores and the store made by Run take their paths from here, which is how seeded
  // values reach the application.
  SettingsLocations Locations() const {
    return {(dir_ / "machine.ini").string(), (dir_ / "user.ini").string()};
  }
  // Every per-board value stored for `board`, under `root`, with `type` as stand-by source.
  void StoreCompleteSettings(std::int32_t board, SettingsRoot root = SettingsRoot::kMachine,
                             SourceType type = SourceType::kImageList) {
    SettingsStore seed(Locations());
    // The root must be chosen before SaveSettings, since it decides under which root the values
    // are stored.
    seed.SetSettingsRoot(root);
    ParamInfo param = ParamInfo::Initial();
    param.type = type;
    // A name that no host argument in these tests uses, so a record shows whether its source came
    // from the store or from the host.
    SetFieldText(param.param_name, u"/stored/list.lst");
    param.xlng = 320;
    param.ylng = 240;
    AppSettings settings;
    // The stored mode is kUser, so a test that finds kHost afterwards knows that startup replaced
    // it.
    settings.wakeup_mode = WakeupMode::kUser;
    settings.RememberDirectory(DirectoryKind::kMovie, u"/movies");
    settings.RememberDirectory(DirectoryKind::kImageList, u"/lists");
    SaveSettings(seed, SettingsKeys::ForBoard(board), settings, param);
  }
  // Selects no root, so the number lands where a new store writes by default, and startup can find
  // it before it has read which root to use.
  void StoreMachineNumber(std::string_view key, std::string_view name, std::int32_t value) {
    SettingsStore seed(Locations());
    seed.WriteNumber(key, name, value);
    // Written out now because Run reads the files through a store of its own.
    seed.Flush();
  }

  // Returns what InitInstance returned. False covers both a failed start and a hand-over to a
  // running instance; handed_over() tells the two apart.
  bool Run(const std::vector<std::u16string>& arguments) {
    store_ = std::make_unique<SettingsStore>(Locations());
    app_ = std::make_unique<CLumoraApp>(
        StartupPorts{board_, objects_, messages_, chooser_, frame_, system_, *store_});
    return app_->InitInstance(arguments);
  }
  // Compares whole entries, not prefixes: "front Lumora2" does not match an entry that has a board
  // number after the title.
  bool Logged(const std::string& entry) const {
    return std::find(log_.begin(), log_.end(), entry) != log_.end();
  }
  // The log from the first occurrence of `entry` on.
  std::vector<std::string> LogFrom(const std::string& entry) const {
    // If the entry is missing, the range is empty and the caller's comparison fails with a
    // readable difference.
    auto it = std::find(log_.begin(), log_.end(), entry);
    return std::vector<std::string>(it, log_.end());
  }
  // Keeps the texts alone, in the order shown; tests that care about caption or icon read
  // messages_ directly.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const MessageBox& box : messages_.shown)
      texts.push_back(box.text);
    return texts;
  }

  testing::TempDir folder_{"lumora2-startup"};
  fs::path dir_;
  // Declared before the fakes because their constructors bind to it, and so it is also destroyed
  // after them.
  testing::Log log_;
  FakeBoard board_{log_};
  FakeObjects objects_{log_};
  FakeChooser chooser_{log_};
  FakeFrame frame_{log_};
  FakeSystem system_{log_};
  // Takes no log, so the exact log sequences expected below have no entry for a message box.
  lumora::testing::RecordingMessagePort messages_;
  std::unique_ptr<SettingsStore> store_;
  // Declared last and so destroyed first, while the store and the ports it was given still exist.
  std::unique_ptr<CLumoraApp> app_;
};

TEST_F(StartupTest, PlainFormWithOneBoard) {
  // A single attached board is taken without asking. Its number still goes into the lock name and
  // the key (B003), but not into the title.
  board_.Attach({3});
  ASSERT_TRUE(Run({}));
  // Both must come before every other logged step.
  EXPECT_EQ(log_[0], "disable-message");
  EXPECT_EQ(log_[1], "disable-skip");
  EXPECT_EQ(app_->context().identity().title, "Lumora2");
  EXPECT_EQ(frame_.title, "Lumora2");
  EXPECT_EQ(objects_.lock_name, "LumoraMutex3");
  EXPECT_EQ(app_->context().keys().board_key, "SOFTWARE\\TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B003");
  EXPECT_EQ(app_->context().keys().standby_key, app_->context().keys().board_key + "\\ParamInfo");
  EXPECT_EQ(app_->context().record().board, 3);
  EXPECT_FALSE(app_->context().identity().unit_mode);
  EXPECT_EQ(app_->context().identity().program_directory, "/opt/lumora2/bin/");
  EXPECT_FALSE(Logged("choose"));
  EXPECT_TRUE(messages_.shown.empty());
  // Nothing stored: shown normally once, and no host to tell.
  EXPECT_FALSE(app_->context().identity().settings_complete);
  EXPECT_EQ(frame_.shows, std::vector<ShowState>{ShowState::kNormal});
  // The whole tail is compared, so an additional step after the wait would fail here as well.
  EXPECT_EQ(LogFrom("create-frame"),
            (std::vector<std::string>{"create-frame", "icon", "show normal", "paint",
                                      "title Lumora2", "sleep 1000"}));
  EXPECT_EQ(app_->context().settings().maximized_window, 0);
  EXPECT_FALSE(Logged("signal-event"));
}

TEST_F(StartupTest, SeveralBoardsAskTheUserWithTheFirstProposed) {
  board_.Attach({0, 2});
  // The answer differs from the proposal 0, so title, lock and key show that the user's choice was
  // used and not the proposed board.
  chooser_.answer = 2;
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(chooser_.shown, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(chooser_.proposal, 0);
  EXPECT_EQ(app_->context().identity().title, "Lumora2 [BOARD#2]");
  EXPECT_EQ(objects_.lock_name, "LumoraMutex2");
  // Compares the last four characters of the key, which hold the board part.
  EXPECT_EQ(app_->context().keys().board_key.substr(app_->context().keys().board_key.size() - 4),
            "B002");
}

TEST_F(StartupTest, CancelledBoardChoiceEndsWithoutWindow) {
  board_.Attach({0, 2});
  // The chooser's answer is left at its default, which startup takes as a cancelled choice.
  EXPECT_FALSE(Run({}));
  EXPECT_TRUE(Logged("choose"));
  // The proposed board 0 must not be locked once the choice was cancelled.
  EXPECT_FALSE(Logged("lock LumoraMutex0"));
  EXPECT_FALSE(Logged("create-frame"));
  // Run also returns false after a hand-over, so this separates giving up from handing over.
  EXPECT_FALSE(app_->handed_over());
}

TEST_F(StartupTest, HostBoardNotAttached) {
  board_.Attach({0, 1});
  EXPECT_FALSE(Run(HostArguments(u"5", u"2", u"/movies/a.avi")));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            "ボード番号(#5)は装着されていません\nコマンドラインパラメータを再設定して下さい");
  EXPECT_EQ(messages_.shown[0].caption, "Lumora2");
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kError);
  EXPECT_EQ(objects_.opened_events, std::vector<std::string>{"HostReady"});
  // The event is opened and reset before the boards are read, and signalled although startup
  // failed, so the host does not go on waiting. No lock is tried in between.
  EXPECT_EQ(LogFrom("open-event HostReady"),
            (std::vector<std::string>{"open-event HostReady", "reset-event", "enumerate",
                                      "signal-event"}));
  EXPECT_FALSE(Logged("create-frame"));
}

TEST_F(StartupTest, HostEventThatCannotBeOpenedStopsBeforeEnumeration) {
  board_.Attach({0});
  objects_.event_exists = false;
  EXPECT_FALSE(Run(HostArguments(u"0", u"2", u"/movies/a.avi")));
  EXPECT_EQ(Texts(), std::vector<std::string>{"画像処理ボードとのインターフェースエラー"});
  EXPECT_FALSE(Logged("enumerate"));
  // There is no open event to signal, so the message box is the sole report.
  EXPECT_FALSE(Logged("signal-event"));
}

TEST_F(StartupTest, EnumerationFailureIsReportedWithItsOwnTable) {
  // A count of zero makes startup ask for the last error, and its code selects the text under the
  // function's name.
  board_.count = 0;
  board_.last_error = 131333;
  EXPECT_FALSE(Run(HostArguments(u"0", u"2", u"/movies/a.avi")));
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"[ EnumAttachIPDev ]\nボード番号の読み出しに失敗しました"});
  EXPECT_EQ(log_.back(), "signal-event");
}

// The service the board library could not reach is named, with the way to start it; other
// enumeration failures are not about the service.
TEST_F(StartupTest, AnUnreachableBoardServiceIsNamedWithTheWayToStartIt) {
  board_.count = 0;
  board_.service_place = "/run/user/1000/lumora2/kt410-boardd.sock";
  board_.last_error = 131330;
  EXPECT_FALSE(Run(HostArguments(u"0", u"2", u"/movies/a.avi")));
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "[ EnumAttachIPDev ]\nＫＴユニットを認識できませんでした\n"
                         "/run/user/1000/lumora2/kt410-boardd.sock に接続できません。ボードエミュ"
                         "レータ kt410-boardd を起動してください(systemctl --user start "
                         "kt410-boardd)。"});
  // The recorder keeps boxes across runs. service_place stays set, so the missing service line in
  // the second text is due to the error code alone.
  messages_.shown.clear();
  board_.last_error = 131333;
  EXPECT_FALSE(Run(HostArguments(u"0", u"2", u"/movies/a.avi")));
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"[ EnumAttachIPDev ]\nボード番号の読み出しに失敗しました"});
}

TEST_F(StartupTest, BadHostArgumentsGiveOneMessageAfterEnumeration) {
  board_.Attach({0});
  // Refused are board 16, type 9, loop_mode 2, sx 2048 and xlng 0; the name, sy 0 and ylng 480
  // pass. Board 16 is not attached either, but it is reported as a bad parameter and not as a
  // missing board.
  EXPECT_FALSE(Run({u"16", u"9", u"x", u"2", u"2048", u"0", u"0", u"480", u"HostReady"}));
  // One message, naming each refused field with the argument as given.
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"不正なパラメータが渡されました\nboard=\"16\", type=\"9\", "
                                     "loop_mode=\"2\", sx=\"2048\", xlng=\"0\""});
  EXPECT_TRUE(Logged("enumerate"));
  EXPECT_EQ(log_.back(), "signal-event");
  EXPECT_FALSE(Logged("create-frame"));
}

// One row of the hand-over table: the arguments and whether the other instance's window is found,
// then what must happen.
struct HandOverCase {
  const char* what;
  std::vector<std::u16string> arguments;
  bool window_exists;
  bool record_sent;
  bool brought_to_front;
  bool host_event;
};

// A record is sent when there is both a window and a source name. With an empty name or the plain
// form the window is merely brought to front, and without a window neither happens.
TEST_F(StartupTest, HandOverToTheRunningInstance) {
  const HandOverCase cases[] = {
      {"host record", HostArguments(u"0", u"3", u"/lists/a.lst"), true, true, true, true},
      {"empty param_name", HostArguments(u"0", u"2", u""), true, false, true, true},
      {"no window", HostArguments(u"0", u"3", u"/lists/a.lst"), false, false, false, true},
      {"plain form", {}, true, false, true, false},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fakes are shared by all rows, so the log and the sent records must be emptied, or an
    // earlier row's entries would satisfy a later one.
    log_.clear();
    objects_.sent.clear();
    board_.Attach({0});
    // A lock held elsewhere is what tells startup that another instance serves this board.
    objects_.lock = LockOutcome::kHeldElsewhere;
    objects_.window_exists = c.window_exists;

    EXPECT_FALSE(Run(c.arguments));
    EXPECT_TRUE(app_->handed_over());
    EXPECT_FALSE(Logged("create-frame"));
    EXPECT_TRUE(messages_.shown.empty());
    // Fatal on a mismatch, because the first element is read next.
    ASSERT_EQ(objects_.sent.size(), c.record_sent ? 1u : 0u);
    if (c.record_sent) {
      EXPECT_EQ(objects_.sent[0], app_->context().record().ToBytes());  // exactly the host's record
    }
    EXPECT_EQ(Logged("front Lumora2"), c.brought_to_front);
    // The wait comes last in all rows; with a host event, signalling and closing follow it, so the
    // host is told after the hand-over is done.
    std::vector<std::string> tail = {"sleep 1000"};
    if (c.host_event) {
      tail.push_back("signal-event");
      tail.push_back("close-event");
    }
    EXPECT_EQ(LogFrom("sleep 1000"), tail);
  }
}

TEST_F(StartupTest, HandedOverRecordIsTheParsedHostRecord) {
  board_.Attach({4, 6});
  objects_.lock = LockOutcome::kHeldElsewhere;
  // The fields have distinct values such as sx 10 and sy 20, so swapped fields would show. The
  // name "3" must arrive as text.
  EXPECT_FALSE(Run({u"6", u"1", u"3", u"1", u"10", u"20", u"640", u"480", u"Ev"}));
  ASSERT_EQ(objects_.sent.size(), 1u);
  const ParamInfo sent = ParamInfo::FromBytes(objects_.sent[0]);
  EXPECT_EQ(sent.board, 6);
  EXPECT_EQ(sent.type, SourceType::kCamera);
  EXPECT_EQ(FieldText(sent.param_name), u"3");
  EXPECT_EQ(sent.loop_mode, 1);
  EXPECT_EQ(sent.sx, 10);
  EXPECT_EQ(sent.sy, 20);
  EXPECT_EQ(FieldText(sent.event_name), u"Ev");
  // Two boards are attached, so the title used to find the window has the number. The host named
  // its board, so nobody is asked.
  EXPECT_TRUE(Logged("send Lumora2 [BOARD#6]"));
  EXPECT_FALSE(Logged("choose"));
}

TEST_F(StartupTest, UnitFormSkipsEnumerationAndShowsNormally) {
  board_.Attach({0, 1, 7});
  StoreCompleteSettings(7);
  // A single argument is the unit number. It is taken as given, without reading the attached
  // boards, and gives the title its own form.
  ASSERT_TRUE(Run({u"7"}));
  EXPECT_FALSE(Logged("enumerate"));
  EXPECT_FALSE(Logged("choose"));
  EXPECT_EQ(app_->context().identity().title, "Lumora2 [Unit7]");
  EXPECT_TRUE(app_->context().identity().unit_mode);
  EXPECT_EQ(objects_.lock_name, "LumoraMutex7");
  EXPECT_TRUE(app_->context().identity().settings_complete);
  // Complete settings keep the window hidden at first; the unit form then shows it normally where
  // the plain form ends minimised.
  EXPECT_EQ(frame_.shows, (std::vector<ShowState>{ShowState::kHidden, ShowState::kNormal}));
}

TEST_F(StartupTest, PlainFormWithCompleteSettingsEndsMinimised) {
  board_.Attach({3});
  StoreCompleteSettings(3);
  ASSERT_TRUE(Run({}));
  EXPECT_TRUE(app_->context().identity().settings_complete);
  EXPECT_EQ(frame_.shows, (std::vector<ShowState>{ShowState::kHidden, ShowState::kMinimized}));
}

TEST_F(StartupTest, HostFormSignalsAfterTheWindowAndKeepsItsRecord) {
  board_.Attach({0, 1});
  // Stored as kMovie while the host sends type 3, an image list, so the record shows which of the
  // two was kept.
  StoreCompleteSettings(1, SettingsRoot::kMachine, SourceType::kMovie);
  ASSERT_TRUE(Run(HostArguments(u"1", u"3", u"/host/list.lst")));
  EXPECT_EQ(app_->context().identity().title, "Lumora2 [BOARD#1]");
  EXPECT_EQ(app_->context().record().type, SourceType::kImageList);  // the host's record wins
  EXPECT_EQ(FieldText(app_->context().record().param_name), u"/host/list.lst");
  EXPECT_EQ(app_->context().settings().wakeup_mode, WakeupMode::kHost);
  // The host is signalled after the window has its final state and the wait is over, never
  // earlier.
  EXPECT_EQ(LogFrom("title Lumora2 [BOARD#1]"),
            (std::vector<std::string>{"title Lumora2 [BOARD#1]", "show minimized", "sleep 1000",
                                      "signal-event", "close-event"}));
}

TEST_F(StartupTest, HostFormWithoutSourceTakesTheStoredOne) {
  board_.Attach({1});
  StoreCompleteSettings(1, SettingsRoot::kMachine, SourceType::kMovie);
  // An empty name means the host gave no source: type and name come from the store together, while
  // the event name stays the host's.
  ASSERT_TRUE(Run(HostArguments(u"1", u"3", u"")));
  EXPECT_EQ(app_->context().record().type, SourceType::kMovie);
  EXPECT_EQ(FieldText(app_->context().record().param_name), u"/stored/list.lst");
  EXPECT_EQ(FieldText(app_->context().record().event_name), u"HostReady");
}

TEST_F(StartupTest, LanguageAndUserRootAreReadMachineWide) {
  board_.Attach({0});
  StoreMachineNumber(kToolKey, "Lang", 2);
  StoreMachineNumber(kBoardFamilyKey, "User", 1);
  // Complete settings exist under the per-user root alone, so settings_complete can be true only
  // if the switch of root came before they were read.
  StoreCompleteSettings(0, SettingsRoot::kUser);
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(app_->context().identity().lang, 2);
  EXPECT_EQ(system_.english, true);
  EXPECT_EQ(store_->settings_root(), SettingsRoot::kUser);
  EXPECT_TRUE(app_->context().identity().settings_complete);  // read from the per-user root
}

TEST_F(StartupTest, JapaneseLocaleAndMachineRootByDefault) {
  board_.Attach({0});
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(app_->context().identity().lang, 0);
  EXPECT_EQ(system_.english, false);
  EXPECT_EQ(store_->settings_root(), SettingsRoot::kMachine);
}

TEST_F(StartupTest, FolderArgumentServesTheFolderInStandby) {
  board_.Attach({0});
  // An empty first argument followed by a path is the folder form. It sets the wake-up mode to
  // kUser although nothing is stored.
  ASSERT_TRUE(Run({u"", u"/pictures/day1"}));
  EXPECT_EQ(app_->context().record().type, SourceType::kFolder);
  EXPECT_EQ(app_->context().record().loop_mode, 0);
  EXPECT_EQ(FieldText(app_->context().record().param_name), u"/pictures/day1");
  EXPECT_EQ(app_->context().settings().wakeup_mode, WakeupMode::kUser);
}

TEST_F(StartupTest, FolderArgumentTooLongIsRefusedWithAMessage) {
  board_.Attach({0});
  const std::u16string folder = u"/" + std::u16string(300, u'f');
  // Startup goes on without the folder: Run succeeds, and source type and wake-up mode stay as if
  // no folder had been given.
  ASSERT_TRUE(Run({u"", folder}));
  ASSERT_EQ(messages_.shown.size(), 1u);
  // rfind with position 0 tests for a prefix; the next check wants the long name in full, not
  // shortened.
  EXPECT_EQ(messages_.shown[0].text.rfind("フォルダのパスが長すぎます", 0), 0u);
  EXPECT_NE(messages_.shown[0].text.find(std::string(300, 'f')), std::string::npos);
  EXPECT_NE(app_->context().record().type, SourceType::kFolder);
  EXPECT_EQ(app_->context().settings().wakeup_mode, WakeupMode::kNone);
}

TEST_F(StartupTest, DriverVersionDecidesYuy2) {
  struct Case {
    float version;
    std::optional<std::string> product;
    bool yuy2;
  };
  // Floats between 2^24 and 2^25 are 2 apart, so 16974590 is the nearest value below 16974592.
  // Under that limit the product version decides, and build 13 passes where 12 does not.
  const Case cases[] = {
      {16974592.0f, std::nullopt, true},
      {16974590.0f, std::string("1, 4, 0, 12"), false},  // the float just below
      {16974590.0f, std::string("1, 4, 0, 13"), true},
      {0.0f, std::nullopt, false},
  };
  for (const Case& c : cases) {
    log_.clear();
    board_.Attach({0});
    board_.version = c.version;
    board_.product_version = c.product;
    ASSERT_TRUE(Run({}));
    EXPECT_EQ(app_->context().identity().yuy2_supported, c.yuy2) << c.version;
    EXPECT_EQ(board_.version_device, 0);  // no device is open yet
  }
}

TEST_F(StartupTest, FrameThatCannotBeCreatedSignalsAndClosesTheEvent) {
  board_.Attach({0});
  frame_.create_ok = false;
  // The host gets its signal although no window exists, and the event is closed on this path too.
  EXPECT_FALSE(Run(HostArguments(u"0", u"2", u"/movies/a.avi")));
  EXPECT_EQ(LogFrom("create-frame"),
            (std::vector<std::string>{"create-frame", "signal-event", "close-event"}));
}

TEST_F(StartupTest, ProcessEndReleasesTheLockAndClosesTheDevice) {
  board_.Attach({0});
  ASSERT_TRUE(Run({}));
  std::int32_t device = 0;
  // The provider captures the variable by reference and reports 0 here, which means no open
  // device, so nothing may be closed.
  app_->SetDeviceProvider([&device] { return device; });
  app_->ExitInstance();
  EXPECT_TRUE(Logged("release-lock"));
  EXPECT_TRUE(board_.closed.empty());

  log_.clear();
  ASSERT_TRUE(Run({}));
  device = 42;
  // Run made a new application, so the provider must be set again; now the device it reports has
  // to be closed.
  app_->SetDeviceProvider([&device] { return device; });
  app_->ExitInstance();
  EXPECT_EQ(board_.closed, std::vector<std::int32_t>{42});
}

TEST_F(StartupTest, ManyBoardsAreReadOnlyAsFarAsTheList) {
  board_.Attach({2});
  board_.count = 40;  // a library claiming more than fit the list
  chooser_.answer = 2;
  ASSERT_TRUE(Run({}));
  // The claimed count of 40 is cut to the capacity of the list before the user is asked.
  EXPECT_EQ(chooser_.shown.size(), kMaxBoards);
}

}  // namespace
}  // namespace lumora
