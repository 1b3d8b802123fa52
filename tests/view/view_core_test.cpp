// The view's logic against fake ports and seams: modes, commands and their states and texts.

#include "view/view_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text_convert.h"
#include "resources/string_table.h"
#include "support/test_run_context.h"
#include "view/display_layout.h"
#include "view_fakes.h"

namespace lumora {
namespace {

using testing::EventLog;
using testing::k0;
using testing::k1;
using testing::k2;
using testing::k3;

// A camera enumeration that finds nothing: the list is emptied, whatever it held, and the result
// is 0.
int NoCameras(CameraEntries& entries) {
  entries.clear();
  return 0;
}

// Builds the real view over the fakes. The fakes are a base class, so messages_ and ports_ exist
// before the sources and the view and outlive them. view_ is declared after the context and the
// sources it is built from, so it is destroyed before them.
class ViewCoreTest : public ::testing::Test, protected testing::ViewPortFakes {
 protected:
  // The variable is set before any view starts, which is when the cameras are listed, and gives
  // the camera tests two known devices. The enumerator is a parameter so that a derived fixture
  // can replace it.
  explicit ViewCoreTest(CameraEnumerator cameras = ListSystemCameras)
      : camera_(messages_, std::move(cameras)) {
    ::setenv("LUMORA2_VIRTUAL_CAMERAS", "2", 1);
  }
  // Later tests in the same process must not inherit the variable.
  ~ViewCoreTest() override { ::unsetenv("LUMORA2_VIRTUAL_CAMERAS"); }

  // The view on fakes; without `standby_dialog` its stand-by settings dialog is not built.
  ViewCore& Core(bool standby_dialog = true) {
    // Built on first use and then kept: a later call returns the same view and ignores its
    // argument. After view_.reset() the next call builds a new one on the same context, so
    // settings and command states carry over from the old view.
    if (!view_) {
      ViewSeamMakers makers;
      makers.playback = [this](const ViewShared&) {
        return std::make_unique<testing::FakePlayback>(log_);
      };
      makers.standby = [this](const ServingParts&) {
        auto standby = std::make_unique<testing::FakeStandby>(log_);
        // Ownership leaves with the returned pointer. The raw pointer lets a test set the fake's
        // result, and it must not be used after view_ is reset until Core() has built the next
        // view.
        standby_ = standby.get();
        return standby;
      };
      // The flag is captured by value, as it is a parameter of Core() and the maker is a stored
      // function. With false, standby_settings stays null and standby_dialog_ is not set.
      makers.dialogs = [this, standby_dialog] {
        ViewDialogs dialogs;
        if (standby_dialog) {
          auto dialog = std::make_unique<testing::FakeStandbyDialog>();
          standby_dialog_ = dialog.get();
          dialogs.standby_settings = std::move(dialog);
        }
        auto capture = std::make_unique<testing::FakeCaptureModeDialog>();
        capture_dialog_ = capture.get();
        dialogs.capture_mode = std::move(capture);
        return dialogs;
      };
      view_ =
          std::make_unique<ViewAssembly>(*context_, MediaSources{movie_, camera_}, ports_, makers);
    }
    return view_->core();
  }
  // Both values go into the settings before StartView, which takes its mode from there. A view
  // built earlier, for instance by Core(false), is started as it is and not rebuilt.
  ViewCore& Started(SourceKind mode, WakeupMode wakeup = WakeupMode::kNone) {
    context_->settings().mode = mode;
    context_->settings().wakeup_mode = wakeup;
    Core().StartView();
    return Core();
  }
  // Gives the context's own states by reference, so a test can also assign through it to put a
  // command into a state that the fakes do not bring about.
  CommandStates& States() { return context_->command_states(); }
  bool Logged(const std::string& what) const {
    return std::find(log_.begin(), log_.end(), what) != log_.end();
  }
  // operator[] gives an empty text for a pane that was never written, so an empty result means
  // either cleared or untouched. Tests that check clearing therefore fill the pane first.
  std::string Pane(int pane) { return status_.panes[pane]; }

  testing::TestRunContext context_;
  DSFunction movie_{messages_, nullptr};
  DSFunctionCam camera_;
  std::unique_ptr<ViewAssembly> view_;
  testing::FakeStandby* standby_ = nullptr;
  testing::FakeStandbyDialog* standby_dialog_ = nullptr;
  testing::FakeCaptureModeDialog* capture_dialog_ = nullptr;
};

// Same fixture with an enumeration that finds no camera, whatever the environment variable says.
class NoCameraViewTest : public ViewCoreTest {
 protected:
  NoCameraViewTest() : ViewCoreTest(NoCameras) {}
};

// No view is built here: these are the states the context itself starts with, and the first start
// works from them.
TEST_F(ViewCoreTest, InitialCommandStatesBeforeTheViewSetsAny) {
  const CommandStates& s = context_->command_states();
  EXPECT_EQ(s.play, k2);
  EXPECT_EQ(s.stop, k2);
  EXPECT_EQ(s.pause, k2);
  EXPECT_EQ(s.connect, k2);
  EXPECT_EQ(s.capture, k2);
  EXPECT_EQ(s.edit_list, k2);
  EXPECT_EQ(s.step, k2);
  EXPECT_EQ(s.open, k0);
  EXPECT_EQ(s.create_list, k0);
  EXPECT_EQ(s.mode_switch, k0);
  EXPECT_EQ(s.standby, k0);
  EXPECT_EQ(s.stretch, k0);
  EXPECT_EQ(s.input_fix, k0);
}

TEST_F(ViewCoreTest, StartViewInDataPlayShowsThePromptAndBeginsTheBoard) {
  context_->settings().frame_step = 7;
  context_->settings().capture_mode = 2;
  context_->settings().cap_mode_fix = 1;
  // Starting in list mode still ends in movie mode: with no list chosen yet, both data modes begin
  // at the same prompt, and the settings are rewritten to match.
  ViewCore& core = Started(SourceKind::kImageListOrFolder);
  EXPECT_EQ(Pane(1), "データ再生モード");
  EXPECT_EQ(core.state().source_text, "再生するファイルを開いてください");
  EXPECT_TRUE(core.state().strip_hot);
  EXPECT_EQ(context_->settings().mode, SourceKind::kMovie);
  EXPECT_EQ(States().open, k0);
  EXPECT_EQ(States().play, k2);
  EXPECT_EQ(States().input_fix, k2);
  // The exact log also shows that a start asks for no redraw and makes no camera list.
  EXPECT_EQ(log_, (EventLog{"begin"}));
  EXPECT_EQ(core.capture_settings().frame_step, 7);
  EXPECT_EQ(core.capture_settings().capture_mode, 2);
  EXPECT_EQ(core.capture_settings().cap_mode_fix, 1);
}

TEST_F(ViewCoreTest, StartViewInCameraModeListsTheVirtualCameras) {
  ViewCore& core = Started(SourceKind::kCamera);
  EXPECT_EQ(Pane(1), "外部カメラキャプチャモード");
  EXPECT_TRUE(core.state().source_text.empty());
  EXPECT_FALSE(core.state().strip_hot);
  EXPECT_EQ(camera_list_.entries,
            (std::vector<std::string>{"デバイス0 : Lumora2 Virtual Camera 1",
                                      "デバイス1 : Lumora2 Virtual Camera 2"}));
  EXPECT_EQ(camera_list_.selected, 0);
  EXPECT_TRUE(camera_list_.visible);
  // The list begins 25 above the bottom of the client area and is 100 high: 543 - 25 = 518 and 518
  // + 100 = 618, which reaches past the client's edge.
  EXPECT_EQ(camera_list_.rect, (VideoRect{0, 518, 1000, 618}));
  EXPECT_EQ(States().connect, k0);
  EXPECT_EQ(States().open, k2);
  // Order matters here: the mode is entered, with its camera list, before the board session
  // begins.
  EXPECT_EQ(log_, (EventLog{"camera-list", "begin"}));
}

// OnCommand returns true for a disabled command too: true says that the command is one the view
// handles, not that it ran. The connection state is checked for that reason.
TEST_F(NoCameraViewTest, StartViewInCameraModeWithoutCameraSaysSo) {
  ViewCore& core = Started(SourceKind::kCamera);
  EXPECT_FALSE(camera_list_.visible);
  EXPECT_EQ(core.state().source_text, "外部カメラが接続されていません");
  EXPECT_EQ(States().connect, k2);
  EXPECT_EQ(camera_list_.selected, -1);
  // 32792 is disabled and stays so.
  EXPECT_TRUE(core.OnCommand(CommandId::kConnect));
  EXPECT_FALSE(core.state().camera_connected);
}

TEST_F(ViewCoreTest, StartViewInStandbyStartsItBeginsAndChecksTheCommand) {
  Started(SourceKind::kMovie, WakeupMode::kUser);
  EXPECT_EQ(log_, (EventLog{"start-standby", "begin"}));
  EXPECT_EQ(States().standby, k1);
  // Even when the start failed.
  log_.clear();
  // The context outlives the view, so the checked stand-by state left by the first start is put
  // back to its default. Without this the last check could pass although the second start did
  // nothing.
  context_->command_states() = CommandStates{};
  view_.reset();
  context_->settings().wakeup_mode = WakeupMode::kHost;
  // The second view is built now because standby_ still points to the fake that went away with the
  // first one; the failing result has to be set on the new fake before StartView.
  Core();
  standby_->start_result = -1;
  Core().StartView();
  EXPECT_EQ(log_, (EventLog{"start-standby", "begin"}));
  EXPECT_EQ(States().standby, k1);
}

TEST_F(ViewCoreTest, AModeOutsideTheThreeEntersNoModeAndOnlyBegins) {
  // 7 matches no mode of the view. The start must then leave command states and status panes
  // alone, yet the board session still begins.
  Started(static_cast<SourceKind>(7));
  EXPECT_EQ(log_, (EventLog{"begin"}));
  EXPECT_EQ(context_->command_states(), CommandStates{});
  EXPECT_TRUE(status_.panes.empty());
}

TEST_F(ViewCoreTest, OpenMovieTakesTheChosenFileAndRemembersItsFolder) {
  ViewCore& core = Started(SourceKind::kMovie);
  // Remembered after the start and before the command, so the dialog must open in this folder; the
  // folder of the chosen file then replaces it.
  context_->settings().RememberDirectory(DirectoryKind::kMovie, u"/data/movies");
  files_.answers.push_back("/data/clips/a.avi");
  // Drops the events of the start, so that the log compared below holds just what the command
  // caused.
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kOpenMovie));
  ASSERT_EQ(files_.requests.size(), 1u);
  EXPECT_EQ(files_.requests[0].filter, "動画ファイル(*avi,*.wmv,*.mpg)|*.avi;*.wmv;*.mpg|");
  EXPECT_EQ(files_.requests[0].title, "動画ファイルを開く");
  EXPECT_EQ(files_.requests[0].start_directory, "/data/movies");
  EXPECT_EQ(core.state().source_text, "/data/clips/a.avi");
  EXPECT_EQ(ToUtf8(*context_->settings().RememberedDirectory(DirectoryKind::kMovie)),
            "/data/clips");
  EXPECT_EQ(States().play, k0);
  EXPECT_EQ(States().edit_list, k2);
  EXPECT_EQ(context_->settings().mode, SourceKind::kMovie);
  EXPECT_EQ(log_, (EventLog{"redraw"}));
}

TEST_F(ViewCoreTest, OpenListTakesTheChosenFileAndCancelChangesNothing) {
  ViewCore& core = Started(SourceKind::kMovie);
  // An explicit empty answer is Cancel. The request is recorded all the same, which is why the
  // second dialog is requests[1] further down.
  files_.answers.push_back(std::nullopt);
  const CommandStates before = States();
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kOpenList));
  EXPECT_EQ(States(), before);
  EXPECT_EQ(core.state().source_text, "再生するファイルを開いてください");
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(context_->settings().RememberedDirectory(DirectoryKind::kImageList));

  files_.answers.push_back("/lists/b.lst");
  EXPECT_TRUE(core.OnCommand(CommandId::kOpenList));
  EXPECT_EQ(files_.requests[1].filter, "画像リストファイル(*lst)|*.lst|");
  EXPECT_EQ(files_.requests[1].title, "画像リストファイルを開く");
  // Still empty: the cancelled dialog remembered no folder, and the folders for movies and for
  // lists are kept apart.
  EXPECT_EQ(files_.requests[1].start_directory, "");
  EXPECT_EQ(core.state().source_text, "/lists/b.lst");
  EXPECT_EQ(context_->settings().mode, SourceKind::kImageListOrFolder);
  EXPECT_EQ(States().play, k0);
  EXPECT_EQ(States().edit_list, k0);
  EXPECT_EQ(ToUtf8(*context_->settings().RememberedDirectory(DirectoryKind::kImageList)), "/lists");
}

// Opening a list disables the command but keeps its check, so the state goes 1 to 3 and back to 1
// with the next movie; unchecked, it goes 0 to 2. The setting itself therefore survives a list in
// between.
TEST_F(ViewCoreTest, StretchIsOfferedForMoviesAndWithdrawnForListsWithItsCheckKept) {
  ViewCore& core = Started(SourceKind::kMovie);
  EXPECT_TRUE(core.OnCommand(CommandId::kStretch));  // 0 -> 1
  EXPECT_EQ(States().stretch, k1);
  EXPECT_EQ(movie_.stretch(), Stretch::kFillArea);
  // The one command sets both sources, so the choice also holds after a switch to the camera.
  EXPECT_EQ(camera_.stretch(), Stretch::kFillArea);
  // One answer for each of the three open commands below, taken in this order; the extensions
  // match the dialog that asks.
  files_.answers = {"/l/a.lst", "/m/a.avi", "/l/b.lst"};
  core.OnCommand(CommandId::kOpenList);
  EXPECT_EQ(States().stretch, k3);
  core.OnCommand(CommandId::kOpenMovie);
  EXPECT_EQ(States().stretch, k1);
  core.OnCommand(CommandId::kStretch);  // 1 -> 0
  EXPECT_EQ(States().stretch, k0);
  EXPECT_EQ(movie_.stretch(), Stretch::kKeepAspect);
  core.OnCommand(CommandId::kOpenList);
  EXPECT_EQ(States().stretch, k2);
  // Disabled now: the command does not run.
  EXPECT_TRUE(core.OnCommand(CommandId::kStretch));
  EXPECT_EQ(States().stretch, k2);
}

TEST_F(ViewCoreTest, ModeSwitchWithAListPlayingStopsItThroughThePlaybackSeam) {
  ViewCore& core = Started(SourceKind::kMovie);
  files_.answers.push_back("/l/a.lst");
  core.OnCommand(CommandId::kOpenList);
  EXPECT_TRUE(core.OnCommand(CommandId::kPlay));
  // FakePlayback writes no status text, so the panes are filled by hand to show that the switch
  // clears them.
  status_.panes[2] = "フレーム : 002/009";
  status_.panes[3] = "x";
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kModeSwitch));
  // The list is stopped before the camera mode is entered, and the redraw comes last, when the new
  // mode is complete.
  EXPECT_EQ(log_, (EventLog{"stop-list", "camera-list", "redraw"}));
  EXPECT_EQ(context_->settings().mode, SourceKind::kCamera);
  EXPECT_EQ(States().edit_list, k2);
  EXPECT_EQ(States().stretch, k0);  // offered again on the way out of the list
  EXPECT_EQ(Pane(1), "外部カメラキャプチャモード");
  EXPECT_EQ(Pane(2), "");
  EXPECT_EQ(Pane(3), "");
}

TEST_F(ViewCoreTest, ModeSwitchFromTheCameraReleasesItAndReturnsToDataPlay) {
  ViewCore& core = Started(SourceKind::kCamera);
  // Copies the record, sets the picture size and hands the copy back whole, since the context
  // replaces its record rather than letting it be edited in place.
  context_->ReplaceRecord([&] {
    ParamInfo record = context_->record();
    record.xlng = 320;
    record.ylng = 240;
    return record;
  }());
  EXPECT_TRUE(core.OnCommand(CommandId::kConnect));
  ASSERT_TRUE(camera_.connected());
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kModeSwitch));
  // The fake logs a destroy only for a list that exists, so this also shows that connecting had
  // hidden the list and not destroyed it.
  EXPECT_EQ(log_, (EventLog{"camera-list-destroy", "redraw"}));
  EXPECT_FALSE(camera_.initialized());
  EXPECT_FALSE(windows_.camera.shown);
  EXPECT_EQ(context_->settings().mode, SourceKind::kMovie);
  EXPECT_EQ(Pane(1), "データ再生モード");
  EXPECT_EQ(States().open, k0);
  EXPECT_EQ(States().connect, k2);
  EXPECT_EQ(States().capture, k2);
}

TEST_F(ViewCoreTest, ConnectShowsTheCameraAndDisconnectListsThemAgain) {
  ViewCore& core = Started(SourceKind::kCamera);
  ParamInfo record = context_->record();
  record.xlng = 320;
  record.ylng = 240;
  context_->ReplaceRecord(record);
  // Picks the second camera as a user would. After disconnecting, the list is filled again and the
  // selection is back at the first entry, not at this one.
  camera_list_.selected = 1;
  EXPECT_TRUE(core.OnCommand(CommandId::kConnect));
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(core.state().camera_connected);
  EXPECT_EQ(core.state().source_text, "デバイス1 : Lumora2 Virtual Camera 2");
  EXPECT_FALSE(camera_list_.visible);
  EXPECT_TRUE(windows_.camera.shown);
  // Each number is padded to four columns, so 320 is preceded by two spaces: one after the colon
  // and one of padding.
  EXPECT_EQ(Pane(2), "画面サイズ :  320 x  240");
  // The connect command is a toggle: state 1 means connected and still enabled, which lets the
  // same command disconnect below.
  EXPECT_EQ(States().connect, k1);
  EXPECT_EQ(States().capture, k0);

  EXPECT_TRUE(core.OnCommand(CommandId::kConnect));
  EXPECT_FALSE(core.state().camera_connected);
  EXPECT_FALSE(windows_.camera.shown);
  EXPECT_TRUE(camera_list_.visible);
  EXPECT_EQ(camera_list_.entries.size(), 2u);
  EXPECT_EQ(camera_list_.selected, 0);
  EXPECT_EQ(Pane(2), "");
  EXPECT_EQ(States().connect, k0);
  EXPECT_EQ(States().capture, k2);
}

TEST_F(ViewCoreTest, StandbyCancelledChangesNothing) {
  ViewCore& core = Started(SourceKind::kMovie);
  // On Cancel the fake leaves the record and formats it was given untouched, so a change seen
  // afterwards would come from the view.
  standby_dialog_->answer = DialogAnswer::kCancel;
  const CommandStates before = States();
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kStandby));
  EXPECT_EQ(standby_dialog_->runs, 1);
  EXPECT_EQ(States(), before);
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
  EXPECT_TRUE(log_.empty());
}

TEST_F(ViewCoreTest, StandbyWithoutItsDialogBuiltIsAsCancelled) {
  // Must come before Started(), whose own Core() call would otherwise build the view with the
  // dialog.
  Core(/*standby_dialog=*/false);
  Started(SourceKind::kMovie);
  log_.clear();
  EXPECT_TRUE(Core().OnCommand(CommandId::kStandby));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
}

TEST_F(ViewCoreTest, StandbyWhoseStartFailsEndsBackInDataPlay) {
  ViewCore& core = Started(SourceKind::kMovie);
  ParamInfo chosen = context_->record();
  chosen.type = SourceType::kMovie;
  SetFieldText(chosen.param_name, u"/m/x.avi");
  standby_dialog_->chosen_record = chosen;
  // Three values unlike one another in type or place, followed below into sub_type, video_sub_type
  // and compress_range.
  standby_dialog_->chosen_formats = {0x47504A4D, 1, CompressRange::kOn};
  standby_->start_result = -1;
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kStandby));
  EXPECT_EQ(log_, (EventLog{"start-standby", "redraw"}));
  // What the dialog chose stays in the context although the start failed; just the mode and the
  // command states return to data play. Comparing the bytes covers the whole record, not single
  // fields.
  EXPECT_EQ(context_->record().ToBytes(), chosen.ToBytes());
  EXPECT_EQ(context_->settings().sub_type, 0x47504A4Du);
  EXPECT_EQ(context_->settings().video_sub_type, 1);
  EXPECT_EQ(context_->settings().compress_range, CompressRange::kOn);
  EXPECT_EQ(States().standby, k0);
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
  EXPECT_EQ(States().stretch, k0);
  EXPECT_EQ(Pane(1), "データ再生モード");
}

TEST_F(ViewCoreTest, StandbyEnteredWithAMovieLaysItOutAndLeavingReturnsToDataPlay) {
  ViewCore& core = Started(SourceKind::kMovie);
  ParamInfo chosen = context_->record();
  chosen.type = SourceType::kMovie;
  standby_dialog_->chosen_record = chosen;
  status_.panes[3] = "1/2";
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kStandby));
  // The start comes before the redraw, so the window is painted with the stand-by layout already
  // in place.
  EXPECT_EQ(log_, (EventLog{"start-standby", "redraw"}));
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kUser);
  EXPECT_EQ(Pane(1), "映像入力待ち受けモード");
  EXPECT_EQ(Pane(3), "");

  // The stand-by service would have checked 32822; leave again.
  States().standby = k1;
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kStandby));
  EXPECT_EQ(States().standby, k0);
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
  EXPECT_EQ(Pane(1), "データ再生モード");
  EXPECT_EQ(log_, (EventLog{"redraw"}));
}

TEST_F(ViewCoreTest, LeavingCameraStandbyReturnsToCameraCapture) {
  // The view starts directly in camera stand-by. Leaving it must list the cameras again rather
  // than show the data play prompt, because the mode kept in the settings is the camera.
  ViewCore& core = Started(SourceKind::kCamera, WakeupMode::kUser);
  States().standby = k3;
  log_.clear();
  EXPECT_TRUE(core.OnCommand(CommandId::kStandby));  // 3 is disabled: not run
  EXPECT_TRUE(log_.empty());
  States().standby = k1;
  EXPECT_TRUE(core.OnCommand(CommandId::kStandby));
  EXPECT_EQ(log_, (EventLog{"camera-list", "redraw"}));
  EXPECT_EQ(Pane(1), "外部カメラキャプチャモード");
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
}

TEST_F(ViewCoreTest, InputFixTogglesOnlyWhileEnabled) {
  ViewCore& core = Started(SourceKind::kMovie);
  // Written directly so that the toggle starts from a known enabled state: 0 to 1, back to 0, and
  // then no change from 2.
  States().input_fix = k0;
  core.OnCommand(CommandId::kInputFix);
  EXPECT_EQ(States().input_fix, k1);
  core.OnCommand(CommandId::kInputFix);
  EXPECT_EQ(States().input_fix, k0);
  States().input_fix = k2;  // camera stand-by
  core.OnCommand(CommandId::kInputFix);
  EXPECT_EQ(States().input_fix, k2);
}

TEST_F(ViewCoreTest, CaptureModeSettingsClampTheStepAndReachTheSettings) {
  ViewCore& core = Started(SourceKind::kMovie);
  States().input_fix = k0;
  // The fields are the fixed flag, the mode and the step. A step of 5000 is cut to 1000, and the 0
  // chosen later is raised to 1.
  capture_dialog_->chosen = {true, 1, 5000};
  core.OnCommand(CommandId::kCaptureModeSettings);
  // The dialog is offered the current step, 1, and not the one chosen afterwards.
  EXPECT_EQ(capture_dialog_->shown.frame_step, 1);
  EXPECT_EQ(core.capture_settings().frame_step, 1000);
  EXPECT_EQ(core.capture_settings().capture_mode, 1);
  EXPECT_EQ(core.capture_settings().cap_mode_fix, 1);
  EXPECT_EQ(context_->settings().frame_step, 1000);
  EXPECT_EQ(context_->settings().capture_mode, 1);
  EXPECT_EQ(context_->settings().cap_mode_fix, 1);
  capture_dialog_->chosen = {false, 2, 0};
  core.OnCommand(CommandId::kCaptureModeSettings);
  EXPECT_EQ(core.capture_settings().frame_step, 1);
  capture_dialog_->answer = DialogAnswer::kCancel;
  // These values must go nowhere: after Cancel, the step of 1 and the mode of 2 from the second
  // run remain.
  capture_dialog_->chosen = {true, 0, 77};
  core.OnCommand(CommandId::kCaptureModeSettings);
  EXPECT_EQ(core.capture_settings().frame_step, 1);
  EXPECT_EQ(context_->settings().capture_mode, 2);
}

TEST_F(ViewCoreTest, CommandsWithoutTheirIssueAreNotHandled) {
  ViewCore& core = Started(SourceKind::kMovie);
  // Enabled on purpose: a disabled command is answered with true, so false here can only mean that
  // the view does not handle it.
  States().capture = k0;
  States().edit_list = k0;
  EXPECT_FALSE(core.OnCommand(CommandId::kScreenCapture));
  EXPECT_FALSE(core.OnCommand(CommandId::kCreateList));
  EXPECT_FALSE(core.OnCommand(CommandId::kEditList));
  EXPECT_FALSE(core.OnCommand(CommandId::kExit));
  EXPECT_FALSE(core.OnCommand(CommandId::kEditCopy));
}

TEST_F(ViewCoreTest, HotStripOnlyOverTheStripWhileNothingIsShown) {
  ViewCore& core = Started(SourceKind::kMovie);
  // In a client 543 high, y = 525 is still outside the strip and y = 526 is its first row.
  core.OnMouseMove(543 - 18);  // the strip's top edge is not in it
  EXPECT_FALSE(core.WantsHandCursor());
  core.OnMouseMove(543 - 17);
  EXPECT_TRUE(core.WantsHandCursor());
  // A click needs both press and release on the strip. No answer is queued, so the dialog is
  // cancelled, nothing is opened and the strip stays usable for the steps below.
  core.OnLeftButtonDown();
  core.OnLeftButtonUp();
  EXPECT_EQ(files_.requests.size(), 1u);  // the open movie dialog
  core.OnMouseMove(10);
  EXPECT_FALSE(core.WantsHandCursor());
  core.OnLeftButtonDown();
  core.OnMouseMove(540);
  core.OnLeftButtonUp();  // pressed outside: no click
  EXPECT_EQ(files_.requests.size(), 1u);
  // Whatever the command states say.
  States().open = k2;
  // The pointer is still at 540 from the last move, so this is a full click on the strip; it opens
  // the dialog even with the open command disabled.
  core.OnLeftButtonDown();
  core.OnLeftButtonUp();
  EXPECT_EQ(files_.requests.size(), 2u);
}

TEST_F(ViewCoreTest, HotStripIsLeftAloneInCameraMode) {
  ViewCore& core = Started(SourceKind::kCamera);
  core.OnMouseMove(540);
  EXPECT_FALSE(core.WantsHandCursor());
  // Forced on to show that a move in camera mode does not touch the flag at all: y = 10 would
  // clear it in data play, yet the hand cursor stays.
  view_->state().strip_hot = true;
  core.OnMouseMove(10);
  EXPECT_TRUE(core.WantsHandCursor());
}

TEST_F(ViewCoreTest, ResizeMovesTheCameraListAndNothingWhileTheSourceFailed) {
  ViewCore& core = Started(SourceKind::kCamera);
  surface_.client = {640, 400};
  core.OnResized();
  // The same rule as at the start, with the new height: 400 - 25 = 375 and 375 + 100 = 475.
  EXPECT_EQ(camera_list_.rect, (VideoRect{0, 375, 640, 475}));
  view_->state().source_failed = true;
  surface_.client = {800, 600};
  core.OnResized();
  EXPECT_EQ(camera_list_.rect, (VideoRect{0, 375, 640, 475}));
}

// The listener is stopped for the restart and a new one begins whatever the start's result: task
// signals go on being answered after a failed start.
TEST_F(ViewCoreTest, HostRestartStopsTheListenerAndBeginsANewOneEvenWhenTheStartFails) {
  ViewCore& core = Started(SourceKind::kCamera);
  log_.clear();
  // Changed while the view runs in camera capture, as a restart for the host finds it: the camera
  // list is still there and has to go before the start.
  context_->settings().wakeup_mode = WakeupMode::kHost;
  EXPECT_EQ(core.RestartStandbyForHost(), 0);
  EXPECT_EQ(log_,
            (EventLog{"stop-listener", "camera-list-destroy", "start-standby", "begin", "redraw"}));
  log_.clear();
  standby_->start_result = -1;
  EXPECT_EQ(core.RestartStandbyForHost(), -1);
  // No camera list is left from the first restart, so no destroy is logged, and a failed start
  // returns before the redraw.
  EXPECT_EQ(log_, (EventLog{"stop-listener", "start-standby", "begin"}));
  EXPECT_TRUE(board_.listening);
  EXPECT_EQ(States().standby, k3);
}

TEST_F(ViewCoreTest, DestructionReleasesTheSourceThenEndsTheBoardSession) {
  ViewCore& core = Started(SourceKind::kCamera);
  log_.clear();
  core.Destroy();
  // The camera list goes before the board session ends, and the camera source is no longer
  // initialized afterwards.
  EXPECT_EQ(log_, (EventLog{"camera-list-destroy", "end"}));
  EXPECT_FALSE(camera_.initialized());
}

TEST_F(ViewCoreTest, DisplayInputsFollowTheViewAndItsSources) {
  ViewCore& core = Started(SourceKind::kMovie);
  const DisplayInputs in = core.display_inputs();
  EXPECT_EQ(in.client.width, 1000);
  EXPECT_EQ(in.mode, SourceKind::kMovie);
  EXPECT_FALSE(in.movie_open);
  // With no movie open there is no picture to leave out, so one background fill covers the whole
  // client area.
  EXPECT_EQ(EraseFills(in), (std::vector<Fill>{{{0, 0, 1000, 543}, colour::kBackground}}));
}

// Entering stand-by by 32822 starts a listener when none runs (as a failed host record left
// the board before), whether or not the start succeeds; a running one is kept.
TEST_F(ViewCoreTest, StandbyEnteredStartsAListenerWhenNoneRuns) {
  for (const int start_result : {0, -1}) {
    SCOPED_TRACE(start_result);
    // Each round gets its own view and stand-by fake; the context is shared, so the states the
    // first round left are reset below.
    view_.reset();
    ViewCore& core = Started(SourceKind::kImageListOrFolder);
    // The start has just begun a listener through Begin(), so it is stopped here to set up the
    // case under test.
    board_.StopListener();
    States().standby = k0;
    standby_->start_result = start_result;
    log_.clear();
    EXPECT_TRUE(core.OnCommand(CommandId::kStandby));
    // EnsureListener() is not logged by the fake, so the flag is checked rather than the log.
    EXPECT_TRUE(board_.listening);
    EXPECT_FALSE(Logged("begin"));  // the board is not told the source type again
  }
}

}  // namespace
}  // namespace lumora
