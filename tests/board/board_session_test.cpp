// BoardSession and its listener against the real emulator process.
#include "board/board_session.h"

#include <gtest/gtest.h>

#include <regex>

#include "board/board_errors.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "session_support.h"
#include "support/emulator.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using testing::Emulator;
using testing::FakeHost;
using testing::QueueSink;
using testing::RecordingMessagePort;
using testing::ScriptedWait;

// Gives each test its own emulator, fakes and sink. The tests build their session as a local
// variable, so it is destroyed, and its listener stopped, while the members it refers to still
// exist.
class BoardSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.param.type = SourceType::kImageList;
    ASSERT_TRUE(emulator.Start({"--boards", "0,2"}));
  }

  // Answers `count` task signals on the main thread as the stand-by service would.
  std::vector<TaskSignalEvent> Serve(BoardSession& session, int count) {
    std::vector<TaskSignalEvent> served;
    for (int i = 0; i < count; ++i) {
      auto event = sink.Pop();
      // An empty Pop ends the loop early, so callers must check how many events came back before
      // they index into them.
      if (!event)
        break;
      served.push_back(*event);
      std::int32_t error_word = 0;
      // Each task is answered by its own id through the device handle, with an error word of 0.
      SignalRespons(session.device(), event->record.task_id, 0, &error_word, 1);
    }
    return served;
  }

  Emulator emulator;
  FakeHost host;
  RecordingMessagePort messages;
  ScriptedWait wait;
  QueueSink sink;
};

TEST_F(BoardSessionTest, ListenerPostsOneEventPerSignalledWait) {
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_NE(session.device(), 0);
  ASSERT_TRUE(session.listener_present());
  // Runs beside the test because the answers it prints are given by Serve on this thread; waiting
  // for it here first would leave the tasks unanswered.
  testing::BackgroundTool tool(emulator, "signal --board 0 --image 3 --count 3");
  const auto served = Serve(session, 3);
  ASSERT_EQ(served.size(), 3u);
  for (const TaskSignalEvent& event : served) {
    EXPECT_EQ(event.message, kTaskSignalMessage);
    EXPECT_EQ(event.kind, TaskSignalKind::kArrived);
    EXPECT_EQ(event.record.image_id, 3);
    EXPECT_EQ(event.record.signal_count, 1);
  }
  EXPECT_EQ(tool.Finish(),
            "task 1 status 0 error 0\ntask 2 status 0 error 0\ntask 3 status 0 error 0\n");
  session.StopListener();
  EXPECT_FALSE(session.listener_present());
  // Stopping cancels the pending wait, and that must not reach the sink as an event.
  EXPECT_EQ(sink.size(), 0u);
  session.StopListener();  // twice is harmless
  EXPECT_TRUE(messages.shown.empty());
  // WakeupMode 1 announced the source type.
  EXPECT_EQ(emulator.LogLines("config board=0").front(), "config board=0 type=3");
}

TEST_F(BoardSessionTest, SeveralSignalsCountedInOneWaitGiveOneEvent) {
  // The signals are sent before a session exists, and --no-wait lets the tool return without an
  // answer, so all three are already queued when the listener first waits.
  ASSERT_EQ(emulator.Tool("signal --board 0 --image 1 --count 3 --no-wait").status, 0);
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  const auto served = Serve(session, 3);
  ASSERT_EQ(served.size(), 3u);
  // The count tells how many signals had come in, not how many tasks the event carries: the three
  // tasks still arrive as three events, with the ids 1 to 3.
  EXPECT_EQ(served[0].record.signal_count, 3);  // three had arrived before the first wait
  EXPECT_EQ(served[0].record.task_id, 1);
  EXPECT_EQ(served[2].record.task_id, 3);
  session.StopListener();
  EXPECT_EQ(sink.size(), 0u);
  EXPECT_EQ(emulator.LogLines("answer board=0").size(), 3u);
}

TEST_F(BoardSessionTest, CancelledWaitPostsNothingAndStopReturnsAfterTheThreadEnded) {
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_TRUE(session.listener_present());
  session.StopListener();
  EXPECT_FALSE(session.listener_present());
  // A zero handle in the listener's block is the sign that it was closed.
  EXPECT_EQ(session.listener_block().listener, 0);
  EXPECT_EQ(sink.size(), 0u);
  EXPECT_EQ(emulator.LogLines("deliver").size(), 0u);
}

TEST_F(BoardSessionTest, BoardDownGivesExactlyOneFailureEvent) {
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  // The listener may already be waiting or just be about to; either way it must report one failure
  // and end by itself.
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  const auto event = sink.Pop();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, TaskSignalKind::kFailed);
  EXPECT_NE(event->record.error, 0);
  // The listener has ended; its leftovers go with StopListener, which posts nothing more.
  session.StopListener();
  EXPECT_EQ(sink.size(), 0u);
}

TEST_F(BoardSessionTest, CloseRequestReachesTheHandler) {
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_EQ(emulator.Tool("close-request --board 0 --no-wait").status, 0);
  const auto event = sink.Pop();
  ASSERT_TRUE(event.has_value());
  // The request travels the same way as a task signal, as an event in the sink, and is told apart
  // by this field of the record.
  EXPECT_EQ(event->record.request, 1);
  session.StopListener();
}

TEST_F(BoardSessionTest, BeginWithTheDeviceOpenOpensOnlyANewListener) {
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  const QMHANDLE device = session.device();
  session.StopListener();
  session.Begin(sink);
  // StopListener leaves the device open, and the second Begin must reuse that handle instead of
  // opening another.
  EXPECT_EQ(session.device(), device);
  EXPECT_TRUE(session.listener_present());
  session.End();
  EXPECT_FALSE(session.listener_present());
  // The flags tell the opens apart in the log: one device open for the whole test, but a listener
  // open for each Begin.
  EXPECT_EQ(emulator.LogLines("flags=0x100 ok").size(), 1u);
  EXPECT_EQ(emulator.LogLines("flags=0x20000888 ok").size(), 2u);
  // End withdrew the source type.
  EXPECT_EQ(emulator.LogLines("config board=0").back(), "config board=0 type=0");
}

// The end of a session a host started (WakeupMode 2) stops the listener and closes its handle,
// as with 1.
TEST_F(BoardSessionTest, EndOfAHostStartedSessionStopsTheListenerAndClosesItsHandle) {
  host.wakeup_mode = WakeupMode::kHost;
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  ASSERT_TRUE(session.listener_present());
  // Makes sure that there is a handle to close, so that the zero after End shows a change.
  ASSERT_NE(session.listener_block().listener, 0);
  session.End();
  EXPECT_FALSE(session.listener_present());
  EXPECT_EQ(session.listener_block().listener, 0);
}

// The listener's tests, in order (the library can report a cancelled wait with an error at once).
TEST(ListenerStepTest, CancelledBeforeErrorBeforeSignalAndACountOfZeroPostsNothing) {
  struct Case {
    std::int32_t cancelled;
    std::int32_t error;
    std::int32_t signal_count;
    ListenerStep step;
  };
  // Cancelled wins over everything: with error 0x2010E and a count of 2 the step is still a quiet
  // stop. Next comes the error, which wins over a count of 3. Only then does the count decide: 2
  // posts, while 0 and -1 go back to waiting.
  for (const Case& c :
       {Case{1, 0x2010E, 2, ListenerStep::kStop}, Case{1, 0, 0, ListenerStep::kStop},
        Case{0, 0x2010E, 3, ListenerStep::kPostFailureAndStop},
        Case{0, 0, 2, ListenerStep::kPostSignal}, Case{0, 0, 0, ListenerStep::kWaitAgain},
        Case{0, 0, -1, ListenerStep::kWaitAgain}}) {
    SCOPED_TRACE(::testing::Message() << c.cancelled << " " << c.error << " " << c.signal_count);
    TaskSignalRecord record{};
    record.cancelled = c.cancelled;
    record.error = c.error;
    record.signal_count = c.signal_count;
    EXPECT_EQ(DecideListenerStep(record), c.step);
  }
}

TEST_F(BoardSessionTest, EndInDataPlayLeavesTheListenerAndTheSourceType) {
  host.wakeup_mode = WakeupMode::kNone;
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  session.End();
  // With WakeupMode::kNone, End does not stop the listener, unlike the modes tested above.
  EXPECT_TRUE(session.listener_present());
  // An empty log shows that Begin did not announce a source type either, so End had nothing to
  // withdraw.
  EXPECT_TRUE(emulator.LogLines("config board=0").empty());
}  // the destructor stops the listener

TEST_F(BoardSessionTest, OpenFailureShowsItsTextThenTheSessionFailure) {
  // A host event name is set here so that the failed Begin signals the host event, which is
  // counted below.
  SetFieldText(host.param.event_name, u"LumoraHostEvent");
  ASSERT_EQ(emulator.Tool("fail-open --board 0 --code 131337").status, 0);
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  // The order matters: first the reason from the failed open, then the message that the session
  // cannot go on.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text,
            "[ OpenIPDev ]\n" + LoadString(string_id::kCommandPortOpenFailed));
  EXPECT_EQ(messages.shown[0].caption, "Lumora2");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kError);
  EXPECT_EQ(messages.shown[1].text, LoadString(string_id::kBoardInterfaceErrorQuit));
  EXPECT_EQ(messages.shown[1].caption, "Lumora2 Error");
  EXPECT_EQ(host.host_event_signals, 1);
  EXPECT_EQ(host.close_requests, 1);
  EXPECT_FALSE(session.listener_present());
}

TEST_F(BoardSessionTest, OpenFailureWithoutHostEventSignalsNothing) {
  // 0x20108 is 131336, the code the open table maps to the board library error.
  ASSERT_EQ(emulator.Tool("fail-open --board 0 --code 0x20108").status, 0);
  BoardSession session(host, messages, wait);
  EXPECT_EQ(session.Open(false), -1);
  // Open on its own shows only the reason. The second message and the close request seen in the
  // test above belong to a failed Begin.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "[ OpenIPDev ]\n" + LoadString(string_id::kBoardLibraryError));
  EXPECT_EQ(host.host_event_signals, 0);
  EXPECT_EQ(wait.runs, 0);  // no reconnect asked
}

TEST_F(BoardSessionTest, ListenerThatCannotOpenIsASessionFailure) {
  // With --listener the failure is armed for listener opens, so the device open before it still
  // succeeds.
  ASSERT_EQ(emulator.Tool("fail-open --board 0 --code 131337 --listener").status, 0);
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  EXPECT_NE(session.device(), 0);  // the device opened; only the listener failed
  // There is a single message here: a listener that fails to open brings only the session failure,
  // without a text for the library's code.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, LoadString(string_id::kBoardInterfaceErrorQuit));
  EXPECT_EQ(messages.shown[0].caption, "Lumora2 Error");
  EXPECT_EQ(host.close_requests, 1);
  EXPECT_FALSE(session.listener_present());
}

TEST_F(BoardSessionTest, NotifyImageWrittenSendsBothCommandsForTheImageAndItsPlanes) {
  BoardSession session(host, messages, wait);
  session.Begin(sink);
  struct Case {
    std::int32_t image;
    std::vector<std::string> images;  // in the order the commands must arrive
  };
  // Image 1 has one companion plane, image 2 has two, and images 3 and 104 stand alone. The image
  // itself comes first, then its planes.
  const Case cases[] = {{1, {"1", "1001"}}, {2, {"2", "1002", "2002"}}, {3, {"3"}}, {104, {"104"}}};
  for (const Case& c : cases) {
    // Clears the log so that the lines compared below belong to this image alone.
    ASSERT_EQ(emulator.Tool("log --clear").status, 0);
    ASSERT_EQ(session.NotifyImageWritten(c.image), 0) << c.image;
    std::vector<std::string> expected;
    for (const std::string& id : c.images) {
      // Both commands go out for one id before the next id starts. For image 2 that makes six
      // lines: the pair for 2, then for 1002, then for 2002.
      expected.push_back("remcmd board=0 cmd=0x200AD image=" + id + " refs=1,2,3");
      expected.push_back("remcmd board=0 cmd=0x200AE image=" + id);
    }
    EXPECT_EQ(emulator.LogLines("remcmd"), expected) << c.image;
  }
  ASSERT_EQ(emulator.Tool("log --clear").status, 0);
  // An unknown image must fail before a command is sent, which the empty log confirms.
  EXPECT_EQ(session.NotifyImageWritten(999), -1);
  EXPECT_TRUE(emulator.LogLines("remcmd").empty());
  session.End();
}

}  // namespace
}  // namespace lumora
