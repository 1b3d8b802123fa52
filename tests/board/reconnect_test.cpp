// The reconnect sequence with the real ReConnectDialog (shortened tick) and the real emulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "board/board_session.h"
#include "board/qt/reconnect_dialog.h"
#include "resources/resource_module.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "session_support.h"
#include "support/emulator.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::Emulator;
using testing::FakeHost;
using testing::QueueSink;
using testing::RecordingMessagePort;

// Clicks the dialog's Cancel button once its progress bar has reached `ticks`.
void CancelAfterTicks(int ticks, bool* clicked) {
  // The timer belongs to qApp, so if the bar falls short of `ticks` it is freed with the
  // application instead of leaking.
  auto* poll = new QTimer(qApp);
  // Call this before exec(): exec() blocks its caller, and the timer then fires inside the
  // dialog's own event loop. `clicked` is captured as a raw pointer, so the caller's flag has to
  // outlive the poll.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, ticks, clicked] {
    QWidget* dialog = QApplication::activeModalWidget();
    // The timer may fire before the dialog is up; such a round does nothing and the next one looks
    // again.
    if (dialog == nullptr)
      return;
    auto* bar = dialog->findChild<QProgressBar*>(QString::number(ReConnectDialog::kProgressId));
    if (bar == nullptr || bar->value() < ticks)
      return;
    dialog->findChild<QPushButton*>(QString::number(ReConnectDialog::kCancelId))->click();
    *clicked = true;
    // The timer is deleted later because this code runs inside its own timeout signal; a plain
    // delete would destroy the lambda while it executes.
    poll->deleteLater();
  });
  poll->start(2);
}

// With a 1 ms tick the whole run of 100 ticks takes about a tenth of a second. Dialog and bar are
// both read after exec() returns, so the counter and the display have to agree at the end.
TEST(ReConnectDialogTest, RunsOneHundredTicksThenAccepts) {
  ReConnectDialog dialog(nullptr, 1ms);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("再接続"));
  // Controls are looked up by object name, which is the control's number as decimal text.
  // CancelAfterTicks relies on the same naming.
  auto* bar = dialog.findChild<QProgressBar*>("1033");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(dialog.findChild<QPushButton*>("2"), nullptr);
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.tick_count(), 100);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 100);
}

// Builds one dialog on each side of the unload. The inner scope destroys the English one first, so
// no dialog is alive while the module goes away, and the second shows the Japanese texts that
// remain.
TEST(ReConnectDialogTest, TextsFollowTheLoadedSet) {
  ASSERT_EQ(LoadResourceModule(LUMORA_ENGLISH_MODULE), 0);
  {
    ReConnectDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Reconnect");
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Reconnecting...");
    EXPECT_EQ(dialog.findChild<QPushButton*>("2")->text(), "Cancel");
  }
  UnloadEnglishResourceModule();
  ReConnectDialog dialog;
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QString::fromUtf8("再接続しています..."));
  EXPECT_EQ(dialog.findChild<QPushButton*>("2")->text(), QString::fromUtf8("キャンセル"));
}

// The poll runs every 2 ms against a 5 ms tick and can be late, so the final count isn't exact. It
// is at least the 3 ticks the helper waited for and below the 100 that would mean the dialog ran
// out by itself.
TEST(ReConnectDialogTest, CancelStopsTheWait) {
  ReConnectDialog dialog(nullptr, 5ms);
  bool clicked = false;
  CancelAfterTicks(3, &clicked);
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(clicked);
  EXPECT_GE(dialog.tick_count(), 3);
  EXPECT_LT(dialog.tick_count(), 100);
}

// Each test builds its session as a local, so the session is destroyed before the host, message
// port, sink and emulator it works with. Keep it that way: the session goes on using them after
// Begin.
class ReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder source is what appears as "type=4" in the emulator's config log lines checked
    // below.
    host.param.type = SourceType::kFolder;
    ASSERT_TRUE(emulator.Start());
  }
  Emulator emulator;
  FakeHost host;
  RecordingMessagePort messages;
  QueueSink sink;
};

// Kills the whole service instead of taking the board down, so both the device and the listener
// have to be built anew against a fresh emulator.
TEST_F(ReconnectTest, EmulatorKilledYesRestartedNewListenerServes) {
  host.wakeup_mode = WakeupMode::kHost;
  ReConnectDialogWait dialog_wait(nullptr, 1ms);
  BoardSession session(host, messages, dialog_wait);
  session.Begin(sink);
  ASSERT_TRUE(session.listener_present());
  emulator.Kill();
  // Pop blocks until the listener has noticed the loss, so Reconnect starts from a reported
  // failure and not in a race with it.
  const auto failure = sink.Pop();
  ASSERT_TRUE(failure.has_value());
  ASSERT_EQ(failure->kind, TaskSignalKind::kFailed);

  // The answer is queued beforehand because Reconnect asks its question and acts on the reply
  // within a single call.
  messages.answers.push_back(MessageAnswer::kYes);
  // A zero timer fires once an event loop runs, and the first to run here is the dialog's. The
  // open tried before the dialog therefore still meets a dead service, and a true flag afterwards
  // proves that the dialog was entered.
  bool restarted = false;
  // The service comes back while the dialog waits; the one retry then opens the board.
  QTimer::singleShot(0, [&] { restarted = emulator.Start(); });
  session.Reconnect();
  ASSERT_TRUE(restarted);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, LoadString(string_id::kReconnectQuestion));
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kQuestion);
  EXPECT_EQ(host.close_requests, 0);
  EXPECT_FALSE(session.system_down());
  EXPECT_NE(session.device(), 0);
  EXPECT_TRUE(session.listener_present());
  // The source type is announced again, even for a host's stand-by.
  EXPECT_EQ(emulator.LogLines("config board=0"), std::vector<std::string>{"config board=0 type=4"});

  // The tool runs in the background because its result line reports the answer that this thread
  // gives further down.
  testing::BackgroundTool tool(emulator, "signal --board 0 --image 2");
  const auto event = sink.Pop();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, TaskSignalKind::kArrived);
  std::int32_t error_word = 0;
  SignalRespons(session.device(), event->record.task_id, 0, &error_word, 1);
  EXPECT_EQ(tool.Finish(), "task 1 status 0 error 0\n");
  session.End();
}

TEST_F(ReconnectTest, CancelInTheDialogClosesWithoutASecondOpen) {
  // A full wait would last 100 x 20 ms = 2 s, so a cancel after 3 ticks, about 60 ms in, lands
  // well before the natural end.
  ReConnectDialogWait dialog_wait(nullptr, 20ms);
  BoardSession session(host, messages, dialog_wait);
  session.Begin(sink);
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  ASSERT_EQ(sink.Pop()->kind, TaskSignalKind::kFailed);
  // Clearing the log drops the opens made by Begin, leaving those of Reconnect to be counted.
  ASSERT_EQ(emulator.Tool("log --clear").status, 0);

  messages.answers.push_back(MessageAnswer::kYes);
  bool clicked = false;
  CancelAfterTicks(3, &clicked);
  session.Reconnect();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(messages.shown.size(), 1u);  // the question only: no open-failure box
  EXPECT_EQ(host.close_requests, 1);
  EXPECT_TRUE(session.system_down());
  // The one line is the attempt made before the dialog; a retry after the cancel would add a
  // second.
  EXPECT_EQ(emulator.LogLines("open board=0"),
            std::vector<std::string>{"open board=0 flags=0x100 failed code=131342"});
}

TEST_F(ReconnectTest, NoClosesAndLeavesTheBoardAlone) {
  host.wakeup_mode = WakeupMode::kUser;
  testing::ScriptedWait wait;
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  ASSERT_EQ(sink.Pop()->kind, TaskSignalKind::kFailed);
  // The board works again before the question is answered, so the close that follows comes from
  // the answer and not from a failed open.
  ASSERT_EQ(emulator.Tool("up --board 0").status, 0);
  messages.answers.push_back(MessageAnswer::kNo);
  session.Reconnect();
  EXPECT_EQ(host.close_requests, 1);
  EXPECT_TRUE(session.system_down());
  session.End();  // system down: the source type is not withdrawn
  EXPECT_EQ(emulator.LogLines("config board=0"), std::vector<std::string>{"config board=0 type=4"});
  EXPECT_EQ(wait.runs, 0);
}

// The first open after Yes succeeds, so the wait is skipped altogether.
TEST_F(ReconnectTest, BoardBackAtOnceNeedsNoDialog) {
  testing::ScriptedWait wait;
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  ASSERT_EQ(sink.Pop()->kind, TaskSignalKind::kFailed);
  ASSERT_EQ(emulator.Tool("up --board 0").status, 0);
  messages.answers.push_back(MessageAnswer::kYes);
  session.Reconnect();
  EXPECT_EQ(wait.runs, 0);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(session.system_down());
  EXPECT_TRUE(session.listener_present());
  // A request that arrives through the sink shows that the new listener really serves, beyond
  // merely being present.
  ASSERT_EQ(emulator.Tool("close-request --board 0 --no-wait").status, 0);
  EXPECT_EQ(sink.Pop()->record.request, 1);
}

// The board stays down throughout, so the open before the wait and the one after it both fail.
// Entry 0 of the shown messages is the question and entry 1 the error.
TEST_F(ReconnectTest, FailedRetryIsReportedAndCloses) {
  testing::ScriptedWait wait;  // runs to its end at once
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  ASSERT_EQ(sink.Pop()->kind, TaskSignalKind::kFailed);
  messages.answers.push_back(MessageAnswer::kYes);
  session.Reconnect();
  EXPECT_EQ(wait.runs, 1);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text,
            "[ OpenIPDev ]\n" + LoadString(string_id::kOnBoardSystemFailed));
  EXPECT_EQ(host.close_requests, 1);
  EXPECT_EQ(emulator.LogLines("flags=0x100 failed").size(), 2u);  // exactly one retry
}

TEST_F(ReconnectTest, ListenerThatCannotRestartIsReportedAndCloses) {
  testing::ScriptedWait wait;
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  ASSERT_EQ(sink.Pop()->kind, TaskSignalKind::kFailed);
  ASSERT_EQ(emulator.Tool("up --board 0").status, 0);
  // The board itself is up and the injected failure is aimed at the listener's open. Reconnect
  // therefore gets past the device and fails one step later, with a different message from that of
  // a failed board open.
  ASSERT_EQ(emulator.Tool("fail-open --board 0 --code 131337 --listener").status, 0);
  messages.answers.push_back(MessageAnswer::kYes);
  session.Reconnect();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, LoadString(string_id::kBoardInterfaceError));
  EXPECT_EQ(messages.shown[1].caption, "Lumora2");
  EXPECT_EQ(messages.shown[1].icon, MessageIcon::kError);
  EXPECT_EQ(host.close_requests, 1);
  EXPECT_TRUE(session.system_down());
}

}  // namespace
}  // namespace lumora

#if defined(__SANITIZE_THREAD__)
// Qt's own worker threads (font loading in its thread pool) are not instrumented in the Debian
// build and report races inside Qt; the board code never touches Qt off the main thread.
extern "C" const char* __tsan_default_suppressions() {
  // The sanitizer's runtime looks this function up by its exact C name and reads one suppression
  // per line. Each entry hides race reports whose stack passes through the named library.
  return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}
#endif

// A main of its own is needed because widgets, and the qApp parent used by CancelAfterTicks,
// require a living QApplication.
int main(int argc, char** argv) {
  // Test discovery runs this without the test environment, too.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform plugin is chosen while this object is constructed, so the variable has to be set
  // before it.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
