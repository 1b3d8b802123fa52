// The main frame on the offscreen platform: menu, toolbar, accelerators, command states, panes,
// placement, task signals, the open commands, the mode switch, the English set's absence and the
// one save at destruction.

#include "shell/qt/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "core/text_convert.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"
#include "serving/serving_core.h"
#include "support/qt_application.h"
#include "support/test_run_context.h"
#include "view/qt/serving_application.h"
#include "view/view_fakes.h"

namespace lumora {
namespace {

using testing::EventLog;
using testing::k0;
using testing::k1;
using testing::k2;
using testing::k3;

// The command states as playback sets them (nothing is played here).
class PlaybackStandIn final : public PlaybackEngine {
 public:
  explicit PlaybackStandIn(const ViewShared& parts) : parts_(parts) {}
  // Sets the states a running playback leaves behind: opening and list editing disabled, pause and
  // stop enabled, play disabled but checked. Step is not touched here, so it keeps the disabled
  // look it had before.
  bool Play() override {
    CommandStates& s = parts_.context.command_states();
    // Capture is offered for a movie alone, which is why the "movie playing" column has 'e' for
    // screen capture and "list playing" has 'd'.
    s.capture = parts_.context.settings().mode == SourceKind::kMovie ? k0 : k2;
    s.open = k2;
    s.pause = k0;
    s.stop = k0;
    s.play = k3;
    s.edit_list = k2;
    return true;
  }
  // Each call flips the shared paused flag, so a second call resumes. The pause command is checked
  // while paused.
  bool Pause() override {
    CommandStates& s = parts_.context.command_states();
    // Stepping belongs to lists: pausing one enables both step commands and resuming disables
    // them, while a paused movie leaves them as they were.
    const bool list = parts_.context.settings().mode == SourceKind::kImageListOrFolder;
    parts_.state.paused = !parts_.state.paused;
    s.pause = parts_.state.paused ? k1 : k0;
    if (list)
      s.step = parts_.state.paused ? k0 : k2;
    return true;
  }
  bool Stop() override { return false; }
  bool StepForward() override { return false; }
  bool StepBack() override { return false; }
  void SliderMoved() override {}
  int StartListPlayback() override { return 0; }
  void StopListPlayback() override { parts_.context.command_states().step = k2; }
  int ShowListFrame() override { return 0; }

 private:
  ViewShared parts_;
};

// StartStandby as far as the command states and the mode go.
class StandbyStandIn final : public StandbyService {
 public:
  // The vector is held by reference and belongs to the harness, so the recorded signals can still
  // be read after the frame has destroyed this object.
  explicit StandbyStandIn(const ServingParts& parts, std::vector<TaskSignalEvent>& served)
      : parts_(parts), served_(served) {}
  // Disables twelve commands first and then lets the source type give input_fix back, so the loop
  // has to come before the switch. Stand-by itself ends enabled and checked.
  int StartStandby() override {
    CommandStates& s = parts_.context.command_states();
    for (CommandState* state :
         {&s.open, &s.play, &s.stop, &s.pause, &s.connect, &s.capture, &s.edit_list, &s.step,
          &s.stretch, &s.create_list, &s.mode_switch, &s.input_fix})
      *state = k2;
    s.standby = k1;
    parts_.ports.status.SetStatusText(1, LoadString(141));
    // The mode follows the record's source type, whatever mode the frame started in. A camera
    // leaves input_fix disabled; the other types enable it, and the capture mode settings command
    // follows. That is the difference between the endings "Edd" and "Eee" in the stand-by columns.
    switch (parts_.context.record().type) {
      case SourceType::kCamera:
        parts_.context.settings().mode = SourceKind::kCamera;
        break;
      case SourceType::kMovie:
        parts_.context.settings().mode = SourceKind::kMovie;
        s.input_fix = k0;
        break;
      // Image lists and folders both land here and share one mode.
      default:
        parts_.context.settings().mode = SourceKind::kImageListOrFolder;
        s.input_fix = k0;
        break;
    }
    return 0;
  }
  void ServeTaskSignal(const TaskSignalEvent& event) override { served_.push_back(event); }

 private:
  ServingParts parts_;
  std::vector<TaskSignalEvent>& served_;
};

// A frame with fake board, file dialog and settings saver, and stand-ins for the seams.
class FrameHarness {
 public:
  // The variable is set before a frame exists, so the camera list is built from two virtual
  // cameras and not from the devices of the machine running the test.
  FrameHarness() { ::setenv("LUMORA2_VIRTUAL_CAMERAS", "2", 1); }
  virtual ~FrameHarness() {
    // The frame goes first, while the variable is still set and the fakes and context it refers to
    // are still alive.
    frame_.reset();
    ::unsetenv("LUMORA2_VIRTUAL_CAMERAS");
  }

  // Writes the mode and wake-up setting before building the frame, because Create acts on them. A
  // caller that already has a frame resets it first; otherwise the old one would be destroyed only
  // after the new one has been constructed.
  CMainFrame& MakeFrame(SourceKind mode, WakeupMode wakeup = WakeupMode::kNone,
                        bool real_save = false) {
    context_->settings().mode = mode;
    context_->settings().wakeup_mode = wakeup;
    CMainFrame::Services services{.messages = messages_, .board = board_};
    services.files = &files_;
    // With real_save the callback stays empty and the frame writes the settings store itself;
    // otherwise a save just raises the counter.
    if (!real_save)
      services.save_settings = [this] { ++saves_; };
    services.seams.playback = [](const ViewShared& parts) {
      return std::make_unique<PlaybackStandIn>(parts);
    };
    services.seams.standby = [this](const ServingParts& parts) {
      return std::make_unique<StandbyStandIn>(parts, served_);
    };
    frame_ = std::make_unique<CMainFrame>(*context_, std::move(services));
    EXPECT_TRUE(frame_->Create());
    return *frame_;
  }
  // Goes through the QAction as a click or key would. Qt ignores a trigger on an action that has
  // been disabled, so a test must first bring the frame to a state where the command is available.
  void Trigger(CommandId command) { frame_->action(command)->trigger(); }
  QAction* Action(CommandId command) { return frame_->action(command); }
  // Replaces the record as a whole from a changed copy, so its other fields keep their values.
  void SetCameraSize(std::int32_t width, std::int32_t height) {
    ParamInfo record = context_->record();
    record.xlng = width;
    record.ylng = height;
    context_->ReplaceRecord(record);
  }

  // Members are destroyed in reverse order. The context stands first and the frame last because
  // the frame refers to the context, the ports and the fakes; keep frame_ at the end when adding
  // members.
  testing::TestRunContext context_;
  testing::RecordingMessagePort messages_;
  EventLog log_;
  testing::FakeBoardLink board_{log_};
  testing::FakeFiles files_;
  std::vector<TaskSignalEvent> served_;
  int saves_ = 0;
  std::unique_ptr<CMainFrame> frame_;
};

// The harness is a separate base so that the plain tests here and the parameterised CommandsByMode
// tests can share it.
class MainFrameTest : public ::testing::Test, public FrameHarness {};

TEST_F(MainFrameTest, MenuIsBuiltFromMenu128InOrderWithItsSeparators) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  const QList<QAction*> menus = frame.menuBar()->actions();
  const std::vector<MenuResource>& resource = Menu128();
  // The sizes are asserted before the loops, since a missing menu or item would otherwise send the
  // index past the end of the Qt list.
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(resource.size()));
  for (std::size_t m = 0; m < resource.size(); ++m) {
    const qsizetype index = static_cast<qsizetype>(m);
    EXPECT_EQ(menus[index]->text().toStdString(), resource[m].title);
    const QList<QAction*> items = menus[index]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(resource[m].items.size()));
    for (std::size_t i = 0; i < resource[m].items.size(); ++i) {
      const MenuItemResource& expected = resource[m].items[i];
      QAction* item = items[static_cast<qsizetype>(i)];
      EXPECT_EQ(item->isSeparator(), expected.separator);
      if (expected.separator)
        continue;
      // The command number is kept twice on an action, as its data and as its object name, and
      // both must agree with the resource.
      EXPECT_EQ(item->data().toInt(), static_cast<int>(expected.command));
      EXPECT_EQ(item->objectName().toInt(), static_cast<int>(expected.command));
      EXPECT_EQ(item->text().toStdString(), expected.text);
    }
  }
  // The loops compare the frame with the table, so a wrong text in the table itself would pass
  // them. These literals pin the characters, including the tab before the shortcut text.
  EXPECT_EQ(menus[2]->text(), QStringLiteral("機能(&N)"));
  EXPECT_EQ(Action(CommandId::kModeSwitch)->text(), QStringLiteral("モード切り替え\tCTRL+M(&M)"));
  EXPECT_EQ(Action(CommandId::kStandby)->statusTip(),
            QStringLiteral("映像入力待ち受けモード切り替え"));
}

TEST_F(MainFrameTest, ToolbarHasItsButtonsInOrderWithPicturesAndTooltips) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  const QList<QAction*> buttons = frame.toolbar()->actions();
  const auto resource = Toolbar128();
  ASSERT_EQ(buttons.size(), static_cast<qsizetype>(resource.size()));
  for (std::size_t i = 0; i < resource.size(); ++i) {
    QAction* button = buttons[static_cast<qsizetype>(i)];
    EXPECT_EQ(button->isSeparator(), resource[i].separator);
    if (resource[i].separator)
      continue;
    EXPECT_EQ(button->data().toInt(), static_cast<int>(resource[i].command));
    EXPECT_FALSE(button->icon().isNull());
    // An icon can be non-null and still produce no picture, so a 16 by 16 pixmap is rendered as
    // well.
    EXPECT_FALSE(button->icon().pixmap(16, 16).isNull());
    EXPECT_FALSE(button->toolTip().isEmpty());
  }
  EXPECT_EQ(frame.toolbar()->iconSize(), QSize(16, 16));
  // Tooltips are checked against literals because the loop above asks merely that they are not
  // empty.
  EXPECT_EQ(Action(CommandId::kConnect)->toolTip(), QStringLiteral("外部カメラの接続/切断"));
  EXPECT_EQ(Action(CommandId::kExit)->toolTip(), QStringLiteral("終了"));
}

TEST_F(MainFrameTest, AcceleratorsComeFromTable128AndTheEditingKeysDoNothing) {
  MakeFrame(SourceKind::kMovie);
  for (const AcceleratorResource& accelerator : Accelerators128()) {
    QAction* action = Action(accelerator.command);
    ASSERT_NE(action, nullptr) << static_cast<int>(accelerator.command);
    // Looks for the key among all the action's shortcuts, because one command may have several;
    // copy has two.
    EXPECT_TRUE(action->shortcuts().contains(QKeySequence(accelerator.key)))
        << static_cast<int>(accelerator.command);
  }
  EXPECT_EQ(Action(CommandId::kOpenMovie)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_TRUE(Action(CommandId::kInputFix)->shortcuts().isEmpty());  // Ctrl+W is only text
  EXPECT_EQ(Action(CommandId::kEditCopy)->shortcuts().size(), 2);
  // The editing and pane keys exist as actions, yet triggering them must change no command state
  // and open no file dialog.
  const CommandStates before = context_->command_states();
  for (CommandId key : {CommandId::kEditCopy, CommandId::kEditCut, CommandId::kEditPaste,
                        CommandId::kEditUndo, CommandId::kNextPane, CommandId::kPreviousPane})
    Trigger(key);
  EXPECT_EQ(context_->command_states(), before);
  EXPECT_TRUE(files_.requests.empty());
}

TEST_F(MainFrameTest, InitialStatesBeforeTheViewSetsAny) {
  // The value 5 is outside the modes used here, so no mode sets states over the initial ones and
  // the looks seen are those the frame starts with.
  MakeFrame(static_cast<SourceKind>(5));  // no mode is entered
  for (CommandId off : {CommandId::kPlay, CommandId::kStop, CommandId::kPause, CommandId::kConnect,
                        CommandId::kScreenCapture, CommandId::kEditList, CommandId::kStepForward,
                        CommandId::kStepBack})
    EXPECT_FALSE(Action(off)->isEnabled()) << static_cast<int>(off);
  for (CommandId on : {CommandId::kOpenMovie, CommandId::kOpenList, CommandId::kCreateList,
                       CommandId::kModeSwitch, CommandId::kStandby, CommandId::kStretch,
                       CommandId::kInputFix, CommandId::kCaptureModeSettings})
    EXPECT_TRUE(Action(on)->isEnabled()) << static_cast<int>(on);
  // One "begin" and nothing else: creating the frame made no further logged call.
  EXPECT_EQ(log_, (EventLog{"begin"}));
}

TEST_F(MainFrameTest, StateThreeIsCheckedAndDisabledAndFourLeavesTheLook) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  context_->command_states().standby = k3;
  frame.ApplyCommandStates();
  EXPECT_FALSE(Action(CommandId::kStandby)->isEnabled());
  EXPECT_TRUE(Action(CommandId::kStandby)->isChecked());

  // Play is first given a known look, enabled and checked. Applying the unknown value 4 must then
  // leave exactly that look, which differs from play's initial disabled one.
  context_->command_states().play = k1;
  frame.ApplyCommandStates();
  context_->command_states().play = static_cast<CommandState>(4);
  frame.ApplyCommandStates();
  EXPECT_TRUE(Action(CommandId::kPlay)->isEnabled());
  EXPECT_TRUE(Action(CommandId::kPlay)->isChecked());
  // A negative value is unknown too. Stop was disabled before, as nothing is playing, and stays
  // so.
  context_->command_states().stop = static_cast<CommandState>(-1);
  frame.ApplyCommandStates();
  EXPECT_FALSE(Action(CommandId::kStop)->isEnabled());

  // 32828 follows only the enabling of state_input_fix and is never checked.
  context_->command_states().input_fix = k1;
  frame.ApplyCommandStates();
  EXPECT_TRUE(Action(CommandId::kInputFix)->isChecked());
  EXPECT_TRUE(Action(CommandId::kCaptureModeSettings)->isEnabled());
  EXPECT_FALSE(Action(CommandId::kCaptureModeSettings)->isChecked());
  // Disabled and checked on input_fix: the settings command takes over the disabling and again not
  // the check mark.
  context_->command_states().input_fix = k3;
  frame.ApplyCommandStates();
  EXPECT_FALSE(Action(CommandId::kCaptureModeSettings)->isEnabled());
  EXPECT_FALSE(Action(CommandId::kCaptureModeSettings)->isChecked());
}

TEST_F(MainFrameTest, MenuOpeningAppliesTheStatesOnceMore) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  // The states are changed without a call to ApplyCommandStates, so the new looks can come only
  // from the menu's aboutToShow signal. Emitting it directly avoids opening a popup, which would
  // need closing.
  context_->command_states().edit_list = k0;
  context_->command_states().stretch = k3;
  QMenu* edit = frame.menuBar()->actions()[1]->menu();
  emit edit->aboutToShow();
  EXPECT_TRUE(Action(CommandId::kEditList)->isEnabled());
  EXPECT_FALSE(Action(CommandId::kStretch)->isEnabled());
  EXPECT_TRUE(Action(CommandId::kStretch)->isChecked());
}

TEST_F(MainFrameTest, PanesStartAtTheirWidthsAndGrowButNeverShrink) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  EXPECT_EQ(frame.pane_width(0), 180);
  EXPECT_EQ(frame.pane_width(1), 150);
  EXPECT_EQ(frame.pane_width(2), 150);
  EXPECT_EQ(frame.pane_width(3), 60);
  for (int pane = 0; pane < 4; ++pane)
    EXPECT_EQ(frame.pane(pane)->objectName(), QString::number(pane));
  // Without any message the line reads "レディ", and the mode name is already in pane 1 after Create.
  EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("レディ"));
  EXPECT_EQ(frame.pane(1)->text(), QStringLiteral("データ再生モード"));
  EXPECT_EQ(frame.pane(2)->text(), QString());

  const std::string wide = "映像入力待ち受けモード 映像入力待ち受けモード 映像入力待ち受けモード";
  frame.SetStatusText(1, wide);
  // The expected width is measured with the status bar's own font, because the pane takes the
  // exact advance of its text; another font would give other numbers.
  const QFontMetrics metrics(frame.statusBar()->font());
  const int wide_width = metrics.horizontalAdvance(QString::fromStdString(wide));
  // Guards the test itself: a text of 150 pixels or less would not widen the pane, and the checks
  // below would prove nothing.
  ASSERT_GT(wide_width, 150);
  EXPECT_EQ(frame.pane_width(1), wide_width);
  // A shorter text replaces the longer one but the width stays, so the panes do not jump as
  // messages change.
  frame.SetStatusText(1, "短い");
  EXPECT_EQ(frame.pane_width(1), wide_width);
  EXPECT_EQ(frame.pane(1)->text(), QStringLiteral("短い"));
  frame.SetStatusText(3, "123456789/123456789");
  EXPECT_GT(frame.pane_width(3), 60);
  frame.SetStatusText(0, wide);  // the message line keeps its width
  EXPECT_EQ(frame.pane_width(0), 180);
}

TEST_F(MainFrameTest, PlacementIsRecordedWhileNormalKeptWhenMaximisedAndMinimised) {
  // The place is set before the frame is built, since it is read at creation.
  context_->settings().sx = 30;
  context_->settings().sy = 40;
  context_->settings().xlng = 600;
  context_->settings().ylng = 500;
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  EXPECT_EQ(frame.pos(), QPoint(30, 40));
  EXPECT_EQ(frame.size(), QSize(600, 500));
  // Zero is neither 5 nor 3, so the 5 found after showing must have been written by the frame.
  context_->settings().maximized_window = 0;  // start-up's step 19
  frame.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(context_->settings().maximized_window, 5);
  frame.move(50, 60);
  frame.resize(640, 520);
  // Moves, resizes and state changes reach the frame as events, so they are processed before the
  // settings are read.
  QApplication::processEvents();
  EXPECT_EQ(context_->settings().sx, 50);
  EXPECT_EQ(context_->settings().sy, 60);
  EXPECT_EQ(context_->settings().xlng, 640);
  EXPECT_EQ(context_->settings().ylng, 520);

  frame.showMaximized();
  QApplication::processEvents();
  // Only the state number changes to 3. Position 50 and width 640 remain those of the normal
  // window, which gives a place to restore to.
  EXPECT_EQ(context_->settings().maximized_window, 3);
  EXPECT_EQ(context_->settings().sx, 50);
  EXPECT_EQ(context_->settings().xlng, 640);

  frame.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(context_->settings().maximized_window, 5);
  // The whole settings object is compared, so minimising may alter neither the state number nor
  // any part of the place.
  const AppSettings before = context_->settings();
  frame.showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(context_->settings(), before);
}

TEST_F(MainFrameTest, ResizingStopsAt480) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  frame.show();
  frame.resize(300, 200);
  QApplication::processEvents();
  // The request for 300 by 200 comes out as 480 in both directions because each side is held to
  // the minimum by itself.
  EXPECT_EQ(frame.size(), QSize(480, 480));
  EXPECT_EQ(frame.minimumSize(), QSize(480, 480));
  frame.resize(481, 2000);
  EXPECT_EQ(frame.size(), QSize(481, 2000));  // no other limit
}

TEST_F(MainFrameTest, APlaceOffEveryScreenOrASizeOf0Or100000StillOpensAUsableWindow) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Each row is x, y, width and height. The last row starts five pixels left of the screen's last
  // column, so six columns would show, fewer than the 100 needed to grab the window.
  for (const auto& [sx, sy, xlng, ylng] :
       std::vector<std::array<std::int32_t, 4>>{{-30000, 50000, 0, 0},
                                                {100000, 100000, 100000, 100000},
                                                {20, 20, 100000, 0},
                                                {screen.right() - 5, 20, 500, 500}}) {
    context_->settings().sx = sx;
    context_->settings().sy = sy;
    context_->settings().xlng = xlng;
    context_->settings().ylng = ylng;
    CMainFrame& frame = MakeFrame(SourceKind::kMovie);
    frame.show();
    QApplication::processEvents();
    const QRect shown = frame.geometry();
    EXPECT_GE(shown.width(), 480);
    EXPECT_GE(shown.height(), 480);
    // A screen smaller than 480 still gets a 480 window, so the upper limit is the larger of the
    // two.
    EXPECT_LE(shown.width(), std::max(screen.width(), 480));
    EXPECT_LE(shown.height(), std::max(screen.height(), 480));
    // The top 30 rows are where a window is grabbed. They must lie on the screen in full height
    // and for at least 100 pixels of width.
    const QRect band(shown.x(), shown.y(), shown.width(), 30);
    EXPECT_GE(band.intersected(screen).width(), 100) << sx << "," << sy;
    EXPECT_EQ(band.intersected(screen).height(), 30) << sx << "," << sy;
    // Ends this frame before the next row changes the settings, so closing it cannot write over
    // them.
    frame_.reset();
  }
}

// The frame's view serves the signals a serving core takes from the listener: on the core's
// thread, unchanged, and none once the view is gone.
TEST_F(MainFrameTest, TheServingCoreHandsTheListenersSignalsToTheViewUnchanged) {
  // The turn belongs to the application object, so this test needs the suite's application to be a
  // ServingApplication.
  ServingTurn* turn = ServingApplication::Turn();
  ASSERT_NE(turn, nullptr);
  auto serving = std::make_unique<ServingCore>(*turn);
  context_->settings().mode = SourceKind::kMovie;
  // Built by hand and not with MakeFrame, because the serving core has to be in the services
  // before the frame is constructed.
  CMainFrame::Services services{.messages = messages_, .board = board_};
  services.files = &files_;
  services.save_settings = [this] { ++saves_; };
  services.seams.standby = [this](const ServingParts& parts) {
    return std::make_unique<StandbyStandIn>(parts, served_);
  };
  services.core = serving.get();
  frame_ = std::make_unique<CMainFrame>(*context_, std::move(services));
  ASSERT_TRUE(frame_->Create());

  TaskSignalEvent signal;
  signal.kind = TaskSignalKind::kArrived;
  signal.record.task_id = 42;
  signal.record.image_id = 2002;
  signal.record.signal_count = 1;
  // Posting from a second thread stands for the listener. The join shows that Post returns without
  // waiting for this thread to process events.
  std::thread listener([&] { serving->Post(signal); });
  listener.join();
  // Waits on the core's count of taken signals while events keep running, at most 5 milliseconds a
  // pass, since serving may need this thread's event loop to go on.
  while (serving->taken() < 1)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  {
    // The vector is filled on the core's thread, so it is read under the window's hold on the
    // turn. The braces release the hold before the frame is destroyed.
    const ServingTurn::WindowHold hold(turn);
    ASSERT_EQ(served_.size(), 1u);
    EXPECT_EQ(served_[0].message, 0x8064u);
    EXPECT_EQ(served_[0].kind, TaskSignalKind::kArrived);
    EXPECT_EQ(std::memcmp(&served_[0].record, &signal.record, sizeof signal.record), 0);
  }

  // The frame must go before the test ends: it has a pointer to the core, a local object that dies
  // before the harness does.
  frame_.reset();
  serving->Post(signal);
  // Waiting for the second signal to be taken tells a signal that was dropped from one that has
  // merely not arrived yet; the vector must still hold one entry.
  while (serving->taken() < 2)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(served_.size(), 1u);
}

// Answers the open-file dialog once it is up: chooses `path`, or cancels when it is empty.
void AnswerFileDialog(const QString& path) {
  // The dialog blocks its caller in an event loop of its own, so the answer is queued before the
  // command is triggered and runs inside that loop. If no file dialog is up yet, it queues itself
  // again.
  QTimer::singleShot(0, [path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      AnswerFileDialog(path);
      return;
    }
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // public in QDialog
  });
}

TEST_F(MainFrameTest, OpenCommandsWithTheRealDialogAnsweredOkAndCancel) {
  const std::filesystem::path movie = context_.dir() / "clip.avi";
  const std::filesystem::path list = context_.dir() / "pictures.lst";
  std::ofstream(movie) << "x";
  std::ofstream(list) << "x";
  CMainFrame::Services services{.messages = messages_, .board = board_};
  services.save_settings = [this] { ++saves_; };
  // No file service is set, so the frame falls back to the Qt dialog that AnswerFileDialog looks
  // for.
  frame_ = std::make_unique<CMainFrame>(*context_, std::move(services));  // the Qt dialog
  ASSERT_TRUE(frame_->Create());
  frame_->show();

  // Must come before the trigger, which does not return until the dialog is closed.
  AnswerFileDialog(QString::fromStdString(list.string()));
  Trigger(CommandId::kOpenList);
  EXPECT_EQ(frame_->view()->core().state().source_text, list.string());
  EXPECT_TRUE(Action(CommandId::kPlay)->isEnabled());
  EXPECT_TRUE(Action(CommandId::kEditList)->isEnabled());
  EXPECT_FALSE(Action(CommandId::kStretch)->isEnabled());

  // Cancelling leaves the list chosen and the looks it set, though the command was the one for
  // movies.
  AnswerFileDialog(QString());
  Trigger(CommandId::kOpenMovie);
  EXPECT_EQ(frame_->view()->core().state().source_text, list.string());
  EXPECT_FALSE(Action(CommandId::kStretch)->isEnabled());

  AnswerFileDialog(QString::fromStdString(movie.string()));
  Trigger(CommandId::kOpenMovie);
  EXPECT_EQ(frame_->view()->core().state().source_text, movie.string());
  // Choosing a movie turns the two looks round: list editing goes off and stretching comes back.
  EXPECT_FALSE(Action(CommandId::kEditList)->isEnabled());
  EXPECT_TRUE(Action(CommandId::kStretch)->isEnabled());
  EXPECT_EQ(ToUtf8(*context_->settings().RememberedDirectory(DirectoryKind::kMovie)),
            context_.dir().string());
}

TEST_F(MainFrameTest, ModeSwitchShowsTheCameraListAndBack) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  Trigger(CommandId::kModeSwitch);
  auto* list = frame.view()->findChild<QComboBox*>(QStringLiteral("201"));
  ASSERT_NE(list, nullptr);
  // Two entries, from the count in the variable the harness sets.
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentText(), QStringLiteral("デバイス0 : Lumora2 Virtual Camera 1"));
  EXPECT_EQ(frame.pane(1)->text(), QStringLiteral("外部カメラキャプチャモード"));
  EXPECT_TRUE(Action(CommandId::kConnect)->isEnabled());
  // The second switch must take the camera list out of the view as well as restore the mode name.
  Trigger(CommandId::kModeSwitch);
  QApplication::processEvents();
  EXPECT_EQ(frame.view()->findChild<QComboBox*>(QStringLiteral("201")), nullptr);
  EXPECT_EQ(frame.pane(1)->text(), QStringLiteral("データ再生モード"));
}

TEST_F(MainFrameTest, SettingsAreSavedOnceWhenTheFrameIsDestroyed) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  frame.show();
  frame.move(70, 80);
  QApplication::processEvents();
  Trigger(CommandId::kModeSwitch);
  // Moving the window and switching modes change the settings in memory but must not save them.
  EXPECT_EQ(saves_, 0);
  frame_.reset();
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(log_.back(), "end");  // the view went after the save
}

TEST_F(MainFrameTest, DestroyingTheFrameWritesTheSettingsStore) {
  // Real saving leaves the callback empty, so this run covers the frame's own writing to disk.
  CMainFrame& frame = MakeFrame(SourceKind::kMovie, WakeupMode::kNone, /*real_save=*/true);
  frame.show();
  frame.move(71, 81);
  QApplication::processEvents();
  // The move has already been recorded by now, so a missing file shows that nothing is written
  // before destruction.
  EXPECT_FALSE(std::filesystem::exists(context_.dir() / "machine.ini"));
  frame_.reset();
  QFile file(QString::fromStdString((context_.dir() / "machine.ini").string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_NE(text.find("sx=71"), std::string::npos) << text;
  // The INI format writes a space in a key as %20, and 5 is the number stored for a normal window.
  EXPECT_NE(text.find("MAXIMIZED%20Window=5"), std::string::npos) << text;
}

TEST_F(MainFrameTest, WithLang1AndNoEnglishSetTheMessageIsShownAndJapaneseStays) {
  // A second context with language 1 takes the place of the harness's own, which the frame then
  // does not use.
  testing::TestRunContext english(1);
  CMainFrame::Services services{.messages = messages_, .board = board_};
  services.save_settings = [this] { ++saves_; };
  frame_ = std::make_unique<CMainFrame>(*english, std::move(services));
  ASSERT_TRUE(frame_->Create());
  // Exactly one message: the failed load is reported once, and creation goes on with the Japanese
  // texts.
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "Can not find resource dll! error code(2)");
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kNone);
  EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(frame_->menuBar()->actions()[0]->text(), QStringLiteral("ファイル(&F)"));
  EXPECT_EQ(Action(CommandId::kPlay)->text(), QStringLiteral("再生\tCtrl+R(&R)"));
  EXPECT_EQ(frame_->pane(1)->text(), QStringLiteral("データ再生モード"));
  // The frame refers to the local context, which is destroyed at the end of this test and before
  // the harness, so it must go now.
  frame_.reset();
}

TEST_F(MainFrameTest, Lang0And2LoadNoEnglishSet) {
  MakeFrame(SourceKind::kMovie);
  EXPECT_TRUE(messages_.shown.empty());
  // The first frame is removed before the second is built, so two frames never share the board and
  // message port.
  frame_.reset();
  testing::TestRunContext lang2(2);
  CMainFrame::Services services{.messages = messages_, .board = board_};
  services.save_settings = [] {};
  frame_ = std::make_unique<CMainFrame>(*lang2, std::move(services));
  ASSERT_TRUE(frame_->Create());
  EXPECT_TRUE(messages_.shown.empty());
  // As above, the frame may not outlive its local context.
  frame_.reset();
}

TEST_F(MainFrameTest, FocusGoesOnToTheViewAndPromptsReachTheMessageLine) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  // With the view as focus proxy, focus given to the frame lands on the view.
  EXPECT_EQ(frame.focusProxy(), frame.view());
  // Qt sends this event when the pointer enters a command, and one with an empty text when it
  // leaves; sending both by hand needs no pointer.
  QStatusTipEvent tip(QStringLiteral("再生"));
  QApplication::sendEvent(&frame, &tip);
  EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("再生"));
  QStatusTipEvent idle(QString{});
  QApplication::sendEvent(&frame, &idle);
  EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("レディ"));
}

// A capture's file name stays on the message line when the pointer leaves a command, with its
// full path as the line's tip, until the view's next message; an empty message is "レディ".
TEST_F(MainFrameTest, TheViewsMessageOutlastsACommandsPrompt) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  // Shows a prompt as hovering does and returns what the message line then reads; an empty prompt
  // stands for leaving the command.
  const auto hover = [&](const QString& prompt) {
    QStatusTipEvent tip(prompt);
    QApplication::sendEvent(&frame, &tip);
    return frame.pane(0)->text();
  };
  frame.SetStatusTextWithTip(0, "DataPlay Capture0000.bmp", "/p/DataPlay Capture0000.bmp");
  EXPECT_EQ(frame.pane(0)->text(), QStringLiteral("DataPlay Capture0000.bmp"));
  EXPECT_EQ(frame.pane(0)->toolTip(), QStringLiteral("/p/DataPlay Capture0000.bmp"));
  EXPECT_EQ(hover(QStringLiteral("画面キャプチャ")), QStringLiteral("画面キャプチャ"));
  // The prompt covered the message without replacing it, so the file name returns together with
  // its tip.
  EXPECT_EQ(hover(QString{}), QStringLiteral("DataPlay Capture0000.bmp"));
  EXPECT_EQ(frame.pane(0)->toolTip(), QStringLiteral("/p/DataPlay Capture0000.bmp"));

  // An empty message drops the stored file name and its tip, so the next prompt gives way to "レディ"
  // and not to the old name.
  frame.SetStatusText(0, "");
  EXPECT_TRUE(frame.pane(0)->toolTip().isEmpty());
  EXPECT_EQ(hover(QStringLiteral("停止")), QStringLiteral("停止"));
  EXPECT_EQ(hover(QString{}), QStringLiteral("レディ"));
}

TEST_F(MainFrameTest, ToolbarAndStatusBarCommandsShowAndHideThem) {
  CMainFrame& frame = MakeFrame(SourceKind::kMovie);
  frame.show();
  // Both bars start shown. The check mark has to follow the bar after each trigger, in either
  // direction.
  EXPECT_TRUE(Action(CommandId::kToolBar)->isChecked());
  Trigger(CommandId::kToolBar);
  EXPECT_TRUE(frame.toolbar()->isHidden());
  EXPECT_FALSE(Action(CommandId::kToolBar)->isChecked());
  Trigger(CommandId::kStatusBar);
  EXPECT_TRUE(frame.statusBar()->isHidden());
  EXPECT_FALSE(Action(CommandId::kStatusBar)->isChecked());
  Trigger(CommandId::kStatusBar);
  EXPECT_TRUE(Action(CommandId::kStatusBar)->isChecked());
}

// The "Commands by ViewMode" table, one column at a time. Looks in the order of
// kColumnCommands: e enabled, E enabled and checked, d disabled, D disabled and checked.
const std::vector<CommandId> kColumnCommands{
    CommandId::kOpenMovie,     CommandId::kOpenList,
    CommandId::kPlay,          CommandId::kPause,
    CommandId::kStop,          CommandId::kStepForward,
    CommandId::kStepBack,      CommandId::kConnect,
    CommandId::kScreenCapture, CommandId::kEditList,
    CommandId::kCreateList,    CommandId::kModeSwitch,
    CommandId::kStretch,       CommandId::kStandby,
    CommandId::kInputFix,      CommandId::kCaptureModeSettings};

// One row of the table. The function builds the frame and drives it to the state, and the looks
// string has sixteen letters, one for each entry of kColumnCommands, so adding a command there
// means adding a letter to each row.
struct Column {
  const char* name;
  std::function<void(FrameHarness&)> reach;
  const char* looks;
  const char* mode_name;
  const char* source_text;
};

// GoogleTest finds this by argument lookup and prints the name; without it a failure would show
// the struct's raw bytes.
void PrintTo(const Column& column, std::ostream* out) {
  *out << column.name;
}

// Turns the frame's actions into one string, so a failure shows the whole column at once and the
// position of a wrong letter names the command.
std::string Looks(CMainFrame& frame) {
  std::string looks;
  for (CommandId command : kColumnCommands) {
    QAction* action = frame.action(command);
    const bool on = action->isEnabled();
    const bool checked = action->isChecked();
    looks += on ? (checked ? 'E' : 'e') : (checked ? 'D' : 'd');
  }
  return looks;
}

class CommandsByMode : public ::testing::TestWithParam<Column>, public FrameHarness {};

TEST_P(CommandsByMode, StatesAndTexts) {
  const Column& column = GetParam();
  // Has to come first, as frame_ is empty until the row's function calls MakeFrame.
  column.reach(*this);
  // Applies the states directly, so the looks are current without waiting for an event or a menu
  // to open.
  frame_->ApplyCommandStates();
  EXPECT_EQ(Looks(*frame_), column.looks) << column.name;
  EXPECT_EQ(frame_->pane(1)->text().toStdString(), column.mode_name);
  EXPECT_EQ(frame_->view()->core().state().source_text, column.source_text);
}

// The fake's answer is set before the trigger because the command asks for the path at once. No
// such file need exist on disk, as the dialog is the fake.
void Movie(FrameHarness& h) {
  h.MakeFrame(SourceKind::kMovie);
  h.files_.answers = {"/m/a.avi"};
  h.Trigger(CommandId::kOpenMovie);
}
// Starts in movie mode too, so the list looks come from the open command and not from the starting
// mode.
void List(FrameHarness& h) {
  h.MakeFrame(SourceKind::kMovie);
  h.files_.answers = {"/l/a.lst"};
  h.Trigger(CommandId::kOpenList);
}
// The size goes into the record before the frame is built, as camera mode is entered during
// creation.
void Camera(FrameHarness& h) {
  h.SetCameraSize(320, 240);
  h.MakeFrame(SourceKind::kCamera);
}
void Standby(FrameHarness& h, SourceType type) {
  ParamInfo record = h.context_->record();
  record.type = type;
  h.context_->ReplaceRecord(record);
  h.MakeFrame(SourceKind::kMovie, WakeupMode::kUser);
}

INSTANTIATE_TEST_SUITE_P(
    Part41, CommandsByMode,
    ::testing::Values(
        Column{"nothing chosen", [](FrameHarness& h) { h.MakeFrame(SourceKind::kMovie); },
               "eeddddddddeeeedd", "データ再生モード", "再生するファイルを開いてください"},
        Column{"movie chosen", Movie, "eeedddddddeeeedd", "データ再生モード", "/m/a.avi"},
        Column{"list chosen", List, "eeeddddddeeededd", "データ再生モード", "/l/a.lst"},
        Column{"movie playing",
               [](FrameHarness& h) {
                 Movie(h);
                 h.Trigger(CommandId::kPlay);
               },
               "ddDeedddedeeeedd", "データ再生モード", "/m/a.avi"},
        Column{"movie paused",
               [](FrameHarness& h) {
                 // Pausing needs playback first, since pause is disabled until play has run.
                 // Compared with "movie playing", just the fourth letter changes, from e to E.
                 Movie(h);
                 h.Trigger(CommandId::kPlay);
                 h.Trigger(CommandId::kPause);
               },
               "ddDEedddedeeeedd", "データ再生モード", "/m/a.avi"},
        Column{"list playing",
               [](FrameHarness& h) {
                 // Against a playing movie, capture and stretch are d: the first from Play, the
                 // second from having chosen a list.
                 List(h);
                 h.Trigger(CommandId::kPlay);
               },
               "ddDeedddddeededd", "データ再生モード", "/l/a.lst"},
        Column{"list paused",
               [](FrameHarness& h) {
                 // Pausing a list also turns the sixth and seventh letters, the step commands,
                 // from d to e.
                 List(h);
                 h.Trigger(CommandId::kPlay);
                 h.Trigger(CommandId::kPause);
               },
               "ddDEeeedddeededd", "データ再生モード", "/l/a.lst"},
        Column{"camera capture", Camera, "dddddddeddeeeedd", "外部カメラキャプチャモード", ""},
        Column{"camera connected",
               [](FrameHarness& h) {
                 // Connecting checks the connect command and enables capture, so "ed" at letters
                 // eight and nine becomes "Ee", and the source text becomes the camera's name.
                 Camera(h);
                 h.Trigger(CommandId::kConnect);
               },
               "dddddddEedeeeedd", "外部カメラキャプチャモード",
               "デバイス0 : Lumora2 Virtual Camera 1"},
        Column{"stand-by movie", [](FrameHarness& h) { Standby(h, SourceType::kMovie); },
               "dddddddddddddEee", "映像入力待ち受けモード", ""},
        Column{"stand-by list", [](FrameHarness& h) { Standby(h, SourceType::kImageList); },
               "dddddddddddddEee", "映像入力待ち受けモード", ""},
        Column{"stand-by folder", [](FrameHarness& h) { Standby(h, SourceType::kFolder); },
               "dddddddddddddEee", "映像入力待ち受けモード", ""},
        Column{"stand-by camera", [](FrameHarness& h) { Standby(h, SourceType::kCamera); },
               "dddddddddddddEdd", "映像入力待ち受けモード", ""}),
    [](const ::testing::TestParamInfo<Column>& param_info) {
      // GoogleTest accepts only letters, digits and underscores in a test name, so "stand-by
      // movie" becomes stand_by_movie. The results must also stay distinct, so two rows may not
      // differ in punctuation alone.
      std::string name = param_info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

}  // namespace
}  // namespace lumora
