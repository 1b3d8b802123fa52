// Host records and task signals never run inside a message box or a dialog: the gate alone, then
// the real frame, view, board session and control socket against the emulator, with boxes that
// run a nested loop while they are open.

#include "shell/main_thread_gate.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "board/board_session.h"
#include "core/text_convert.h"
#include "platform/control_socket.h"
#include "shell/board_session_host.h"
#include "shell/gated_message_port.h"
#include "shell/qt/app_assembly.h"
#include "shell/qt/qt_gate_driver.h"
#include "sources/common/qm_board_image_writer.h"
#include "support/emulator.h"
#include "support/movie_test_support.h"
#include "support/qt_application.h"
#include "support/temp_dir.h"
#include "support/test_bitmaps.h"
#include "support/test_run_context.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// --- The gate alone ---

TEST(MainThreadGateTest, WorkWaitsForEveryHoldAndRunsInOrder) {
  MainThreadGate gate;
  int wakes = 0;
  gate.SetWake([&] { ++wakes; });
  std::vector<std::string> ran;
  {
    const MainThreadGate::Hold box(&gate);
    {
      const MainThreadGate::Hold inner(&gate);  // a box opened from inside a dialog
      gate.Run([&] { ran.push_back("record"); });
    }
    gate.Run([&] { ran.push_back("signal"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(wakes, 0);  // the outer box is still open
  }
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(ran.empty());  // the wake runs it later, not the one letting go
  gate.RunWaiting();
  EXPECT_EQ(ran, (std::vector<std::string>{"record", "signal"}));
}

TEST(MainThreadGateTest, WorkArrivingInsideWorkFollowsIt) {
  MainThreadGate gate;
  std::vector<std::string> ran;
  gate.Run([&] {
    ran.push_back("signal begins");
    gate.Run([&] { ran.push_back("record"); });  // delivered by a box the signal opened
    ran.push_back("signal ends");
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"signal begins", "signal ends", "record"}));
}

TEST(MainThreadGateTest, AnUnannouncedLoopHoldsTheGateAndIsLookedAtAgain) {
  MainThreadGate gate;
  bool dialog_open = true;
  int wakes = 0;
  gate.SetNestingProbe([&] { return dialog_open; });
  gate.SetWake([&] { ++wakes; });
  int ran = 0;
  gate.Run([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(wakes, 1);  // no holder will let go: only a later look can run it
  gate.RunWaiting();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(wakes, 2);  // still open: asked to look again
  dialog_open = false;
  gate.RunWaiting();
  EXPECT_EQ(ran, 1);
}

TEST(MainThreadGateTest, WorkThatWaitedRunsBeforeWorkThatCameAfterTheGateOpened) {
  MainThreadGate gate;
  gate.SetWake([] {});  // the driver's later pass never comes in this test
  std::vector<std::string> ran;
  {
    const MainThreadGate::Hold box(&gate);
    gate.Run([&] { ran.push_back("A"); });
  }
  // The box has closed but the waiting work has not been drained yet.
  gate.Run([&] { ran.push_back("B"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
}

// --- The real window ---

constexpr int kSide = 8;

// Boxes as a person would meet them: the first box runs `while_open` before it is answered.
class BoxWithNestedLoop final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    shown.push_back(box.text);
    if (auto run = std::exchange(while_open, {}))
      run();
    return DefaultAnswer(box.buttons);
  }
  std::vector<std::string> shown;
  std::function<void()> while_open;
};

class NoReconnect final : public ReconnectWait {
 public:
  bool Run() override { return false; }
};

class GatedFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ASSERT_TRUE(emulator_.Start({"--boards", "0", "--images", "1:8x8:0,2:8x8:0,3:8x8:0"}));
    for (int i = 0; i < 3; ++i) {
      testing::WriteGreyBitmap(dir_ / ("p" + std::to_string(i) + ".bmp"), kSide, kSide, Grey(i));
      std::ofstream(dir_ / ("l" + std::to_string(i) + ".lst"), std::ios::binary)
          << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=1\r\n"
          << (dir_ / ("p" + std::to_string(i) + ".bmp")).string() << "\r\n";
    }
    // A list whose second picture cannot be read.
    std::ofstream(dir_ / "broken.bmp") << "not a picture";
    std::ofstream(dir_ / "half.lst", std::ios::binary)
        << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=2\r\n"
        << (dir_ / "p0.bmp").string() << "\r\n"
        << (dir_ / "broken.bmp").string() << "\r\n";
    std::ofstream(dir_ / "third.lst", std::ios::binary)
        << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=3\r\n"
        << (dir_ / "p0.bmp").string() << "\r\n"
        << (dir_ / "broken.bmp").string() << "\r\n"
        << (dir_ / "p1.bmp").string() << "\r\n";
    frame_.SetBoard(session_, &writer_);
  }
  void TearDown() override {
    for (auto& host : hosts_)
      Pump([&] { return host.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    frame_.Destroy();
  }
  static std::uint8_t Grey(int picture) { return static_cast<std::uint8_t>(60 + 80 * picture); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static ParamInfo Record(SourceType type, const std::string& name) {
    ParamInfo record;
    record.board = 0;
    record.type = type;
    SetFieldText(record.param_name, ToUtf16(name));
    record.xlng = kSide;
    record.ylng = kSide;
    return record;
  }
  // lumora2 as a host started it: in stand-by with `record`, its window listening.
  void StartInStandby(const ParamInfo& record) {
    context_->ReplaceRecord(record);
    context_->settings().wakeup_mode = WakeupMode::kHost;
    ASSERT_TRUE(frame_.Create(*context_));
    frame_.SetTitle("Lumora2");
  }
  // The event loop runs until `done` says so.
  static void Pump(const std::function<bool()>& done) {
    while (!done())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // A host hands `record` over by copy-data from another thread; ready once it was handled.
  std::shared_future<platform::ControlResult> HandOver(const ParamInfo& record) {
    hosts_.push_back(std::async(std::launch::async, [bytes = record.ToBytes()] {
                       return platform::SendCopyData("Lumora2", 0, bytes, nullptr, 60000);
                     }).share());
    return hosts_.back();
  }
  static bool Ready(const std::shared_future<platform::ControlResult>& host) {
    return host.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // One task signal for `image`, raised from another thread; its answer's status once ready, -1
  // for no answer.
  std::shared_future<int> RaiseSignal(int image = 1) {
    return std::async(
               std::launch::async,
               [this, image] {
                 const std::string answer =
                     emulator_
                         .Tool("--timeout 20000 signal --board 0 --image " + std::to_string(image))
                         .output;
                 int task = 0, status = -1, error = 0;
                 if (std::sscanf(answer.c_str(), "task %d status %d error %d", &task, &status,
                                 &error) != 3)
                   return -1;
                 return status;
               })
        .share();
  }
  // One task signal for image 1, served while the loop runs: its status, -1 for no answer.
  int Signal() {
    std::shared_future<int> answer = RaiseSignal();
    Pump([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
  }
  // The grey at the top-left of board image `image`.
  int BoardGrey(int image = 1) {
    const fs::path out = dir_ / "dump.bmp";
    if (emulator_
            .Tool("dump --board 0 --image " + std::to_string(image) + " '" + out.string() + "'")
            .status != 0)
      return -1;
    std::ifstream in(out, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::uint32_t offset = 0;
    if (bytes.size() < 54)
      return -1;
    std::memcpy(&offset, bytes.data() + 10, 4);
    return offset < bytes.size() ? bytes[offset] : -1;
  }
  std::string RecordName() { return ToUtf8(FieldText(context_->record().param_name)); }
  CommandStates& States() { return context_->command_states(); }

  testing::TempDir folder_{"lumora2-gate"};
  fs::path dir_;
  testing::Emulator emulator_;
  testing::TestRunContext context_;
  BoxWithNestedLoop boxes_;
  MainThreadGate gate_;
  QtGateDriver driver_{gate_};
  GatedMessagePort messages_{boxes_, gate_};
  AppAssembly frame_{messages_, *ServingApplication::Turn(), &gate_};
  RunContextBoardHost host_{*context_, frame_};
  NoReconnect reconnect_;
  BoardSession session_{host_, messages_, reconnect_};
  QmBoardImageWriter writer_{[this] { return session_.device(); }};
  std::vector<std::shared_future<platform::ControlResult>> hosts_;
};

// Host A names a missing movie; host B's list arrives while A's box is open. B waits for the
// box, and then B's stand-by is what serves the board.
TEST_F(GatedFrameTest, RecordArrivingWhileAnotherRecordsBoxIsOpenRunsAfterIt) {
  StartInStandby(Record(SourceType::kImageList, Path("l0.lst")));
  std::shared_future<platform::ControlResult> b;
  bool b_ran_inside = true;
  boxes_.while_open = [&] {
    b = HandOver(Record(SourceType::kImageList, Path("l1.lst")));
    Pump([&] { return gate_.waiting() > 0 || Ready(b); });
    b_ran_inside = Ready(b) || RecordName() == Path("l1.lst");
  };
  auto a = HandOver(Record(SourceType::kMovie, Path("missing.avi")));
  Pump([&] { return Ready(a) && b.valid() && Ready(b); });
  EXPECT_FALSE(b_ran_inside);
  EXPECT_EQ(a.get(), platform::ControlResult::kDone);
  EXPECT_EQ(b.get(), platform::ControlResult::kDone);
  ASSERT_EQ(boxes_.shown.size(), 1u);

  EXPECT_EQ(RecordName(), Path("l1.lst"));
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kHost);
  EXPECT_EQ(context_->settings().mode, SourceKind::kImageListOrFolder);
  EXPECT_EQ(frame_.window()->pane(1)->text().toStdString(), "映像入力待ち受けモード");
  EXPECT_EQ(Signal(), 0);
  EXPECT_EQ(BoardGrey(), Grey(1));
}

// Box 190 opens while a signal is served (the list's next picture cannot be read); a host's movie
// arrives meanwhile. The signal ends first, then the movie's stand-by starts, and the window
// offers no Pause in it.
TEST_F(GatedFrameTest, RecordArrivingInsideAServedSignalsBoxRunsAfterTheSignal) {
  StartInStandby(Record(SourceType::kImageList, Path("half.lst")));
  std::shared_future<platform::ControlResult> b;
  bool b_ran_inside = true;
  boxes_.while_open = [&] {
    b = HandOver(Record(SourceType::kMovie, testing::TestMovie("mpeg4.avi").string()));
    Pump([&] { return gate_.waiting() > 0 || Ready(b); });
    b_ran_inside = Ready(b) || context_->settings().mode == SourceKind::kMovie;
  };
  EXPECT_EQ(Signal(), 0);
  ASSERT_TRUE(b.valid()) << "box 190 was not shown";
  Pump([&] { return Ready(b); });
  EXPECT_FALSE(b_ran_inside);
  EXPECT_EQ(b.get(), platform::ControlResult::kDone);
  EXPECT_EQ(context_->settings().mode, SourceKind::kMovie);
  EXPECT_EQ(States().pause, CommandState::kDisabled);
  QAction* pause = frame_.window()->action(CommandId::kPause);
  EXPECT_FALSE(pause->isEnabled());
  EXPECT_FALSE(pause->isChecked());
}

// Box 190 is open inside signal 1 (the list's second picture cannot be read). Signals 2 and 3
// and then a host's record arrive meanwhile: nothing is answered while the box is open; after
// it, 2 and 3 are served in the order they came, from the list they came to (2 the picture on
// show, 3 the picture after the one that failed), and only then is the record applied.
TEST_F(GatedFrameTest, SignalsAndARecordWaitingForABoxAreServedInTheOrderTheyCame) {
  StartInStandby(Record(SourceType::kImageList, Path("third.lst")));
  ServingCore& core = frame_.task_signals();
  std::shared_future<int> second, third;
  std::shared_future<platform::ControlResult> record;
  bool answered_while_open = true;
  boxes_.while_open = [&] {
    second = RaiseSignal(2);
    Pump([&] { return core.waiting() == 1; });
    third = RaiseSignal(3);
    Pump([&] { return core.waiting() == 2; });
    record = HandOver(Record(SourceType::kImageList, Path("l2.lst")));
    Pump([&] { return gate_.waiting() > 0 || Ready(record); });
    const auto open_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    Pump([&] { return std::chrono::steady_clock::now() > open_until; });
    answered_while_open = second.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                          third.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                          Ready(record);
  };
  EXPECT_EQ(Signal(), 0);
  ASSERT_TRUE(record.valid()) << "box 190 was not shown";
  Pump([&] {
    return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
           third.wait_for(std::chrono::seconds(0)) == std::future_status::ready && Ready(record);
  });
  EXPECT_FALSE(answered_while_open);
  EXPECT_EQ(second.get(), 0);
  EXPECT_EQ(third.get(), 0);
  EXPECT_EQ(record.get(), platform::ControlResult::kDone);
  EXPECT_EQ(BoardGrey(1), Grey(0));
  EXPECT_EQ(BoardGrey(2), Grey(0));  // the picture on show after the one that failed
  EXPECT_EQ(BoardGrey(3), Grey(1));  // the list's third picture, not the record's
  const ServingTurn::WindowHold hold(ServingApplication::Turn());
  EXPECT_EQ(RecordName(), Path("l2.lst"));
}

// A person moves the slider while the board raises a signal every 5 ms: the move runs in its
// own turn between two signals, and the signals after it are served from the chosen picture on.
// Bursts of signals follow one another until the move has run and once more after it, so signals
// come on both sides of it however late the window gets to it.
TEST_F(GatedFrameTest, ASliderJumpWhileSignalsComeEvery5msIsServedFromTheChosenPicture) {
  constexpr int kPictures = 10, kBurst = 40;
  const auto grey = [](int picture) { return static_cast<std::uint8_t>(10 + 20 * picture); };
  std::ofstream list(dir_ / "ten.lst", std::ios::binary);
  list << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=" << kPictures << "\r\n";
  for (int i = 0; i < kPictures; ++i) {
    const fs::path picture = dir_ / ("q" + std::to_string(i) + ".bmp");
    testing::WriteGreyBitmap(picture, kSide, kSide, grey(i));
    list << picture.string() << "\r\n";
  }
  list.close();
  StartInStandby(Record(SourceType::kImageList, Path("ten.lst")));
  auto* slider = frame_.window()->findChild<QSlider*>(QStringLiteral("200"));
  ASSERT_NE(slider, nullptr);
  ServingCore& core = frame_.task_signals();
  const std::string signals_of_a_burst =
      "--timeout 20000 signal --board 0 --image 1 --rate 200 --count " + std::to_string(kBurst);
  int raised = 0;
  const auto burst = [&] {
    raised += kBurst;
    return std::async(std::launch::async,
                      [this, &signals_of_a_burst] { return emulator_.Tool(signals_of_a_burst); });
  };
  auto storm = burst();
  Pump([&] { return core.taken() >= 10; });
  std::uint64_t served_before = 0;
  int chosen = 0;
  bool moved = false;
  QTimer::singleShot(0, [&] {  // the person's move, an event of the window like any other
    served_before = core.taken();
    // Five pictures away from where the list stands, and not where the thumb is shown, so that
    // a move that is lost or lands elsewhere shows in the board's picture.
    chosen = static_cast<int>((served_before + 5) % kPictures);
    if (slider->value() == chosen)
      chosen = (chosen + 1) % kPictures;
    slider->setValue(chosen);
    moved = true;
  });
  for (bool last = false;;) {
    Pump([&] { return storm.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ASSERT_EQ(storm.get().status, 0);
    if (last)
      break;
    last = moved;
    storm = burst();
  }
  // The last answer reaches the board before its serve has ended.
  Pump([&] { return core.taken() >= static_cast<std::uint64_t>(raised); });
  ASSERT_EQ(core.taken(), static_cast<std::uint64_t>(raised));
  const int served_after = raised - static_cast<int>(served_before);
  ASSERT_GE(served_after, kBurst);
  EXPECT_EQ(BoardGrey(1), grey((chosen + served_after - 1) % kPictures));
}

// A record arriving while the stand-by settings dialog is open runs once the dialog has closed:
// the dialog's OK does not overwrite a record whose host was already answered.
TEST_F(GatedFrameTest, RecordArrivingWhileTheStandbyDialogIsOpenRunsAfterIt) {
  StartInStandby(Record(SourceType::kImageList, Path("l0.lst")));
  // Leave stand-by, so that 32822 opens the dialog.
  frame_.window()->ExecuteCommand(CommandId::kStandby);
  ASSERT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
  std::shared_future<platform::ControlResult> b;
  bool b_ran_inside = true;
  bool dialog_seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    dialog_seen = qobject_cast<QDialog*>(dialog) != nullptr;
    b = HandOver(Record(SourceType::kImageList, Path("l1.lst")));
    Pump([&] { return gate_.waiting() > 0 || Ready(b); });
    b_ran_inside = Ready(b);
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      box->accept();  // OK: stand-by with the dialog's record, the list l0
  });
  frame_.window()->ExecuteCommand(CommandId::kStandby);
  ASSERT_TRUE(dialog_seen);
  ASSERT_TRUE(b.valid());
  Pump([&] { return Ready(b); });
  EXPECT_FALSE(b_ran_inside);
  EXPECT_EQ(b.get(), platform::ControlResult::kDone);
  EXPECT_EQ(RecordName(), Path("l1.lst"));
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kHost);
  EXPECT_EQ(Signal(), 0);
  EXPECT_EQ(BoardGrey(), Grey(1));
}

// A dialog the gate was not told about (as the file dialog the text strip opens) holds a
// host's record while it is open; once it closes, the record runs without any other event.
TEST_F(GatedFrameTest, RecordArrivingWhileAnUnannouncedDialogIsOpenRunsWhenItCloses) {
  StartInStandby(Record(SourceType::kImageList, Path("l0.lst")));
  std::shared_future<platform::ControlResult> b;
  bool b_ran_inside = true;
  QDialog dialog(frame_.window());
  QTimer::singleShot(0, [&] {
    b = HandOver(Record(SourceType::kImageList, Path("l1.lst")));
    Pump([&] { return gate_.waiting() > 0 || Ready(b); });
    b_ran_inside = Ready(b);
    dialog.accept();
  });
  dialog.exec();
  ASSERT_TRUE(b.valid());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Pump([&] { return Ready(b) || std::chrono::steady_clock::now() > give_up; });
  ASSERT_TRUE(Ready(b)) << "the record still waits after the dialog closed";
  EXPECT_FALSE(b_ran_inside);
  EXPECT_EQ(b.get(), platform::ControlResult::kDone);
  EXPECT_EQ(RecordName(), Path("l1.lst"));
  EXPECT_EQ(Signal(), 0);
  EXPECT_EQ(BoardGrey(), Grey(1));
}

}  // namespace
}  // namespace lumora
