// lumora2 end to end against the board emulator: board selection, the host form's messages and
// the hand-over of a host's record to the instance that serves the board.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/param_info.h"
#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "platform/instance_lock.h"
#include "support/emulator.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Eventually;
using testing::Process;

constexpr const char* kEvent = "lumora2-e2e-board";

// Runs the real tool as a child process while the test acts as its host and, in some tests, as the
// instance already serving the board. Tools are locals of the test bodies, so their Process
// objects are gone before TearDown stops the server thread and the emulator.
class BoardEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    // Children inherit the environment set here. The board socket path lies in the fresh folder,
    // and the non-interactive variable is removed so that only the command-line flag selects that
    // mode.
    testing::KeepChildrenIn(dir_);
    ::setenv("LUMORA2_BOARD_SOCKET", (dir_ / "boardd.sock").c_str(), 1);
    ::unsetenv("LUMORA2_NONINTERACTIVE");
    // The process id keeps the event names of test runs going on at the same time apart.
    event_name_ = std::u16string(kEvent, kEvent + std::strlen(kEvent)) + std::u16string(u"-") +
                  Utf16(std::to_string(::getpid()));
    ASSERT_TRUE(platform::HostEvent::Create(event_name_, event_));
  }
  void TearDown() override {
    platform::HostEvent::Unlink(event_name_);
    // The flag must be set before the join, because the serving loop ends only when it sees it.
    // The thread exists only in tests that play an instance, hence the joinable() check.
    stop_ = true;
    if (serving_.joinable())
      serving_.join();
    emulator_.reset();
  }
  static std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
  }
  std::string EventName() const { return std::string(event_name_.begin(), event_name_.end()); }

  // The emulator points LUMORA2_BOARD_SOCKET at its own socket for every program started after.
  void StartEmulator(const std::string& boards) {
    emulator_ = std::make_unique<testing::Emulator>();
    ASSERT_TRUE(emulator_->Start({"--boards", boards}));
  }
  std::unique_ptr<Process> Lumora2(std::vector<std::string> arguments,
                                   const std::string& input = "") {
    // The program and its flag go in front of the caller's arguments. The input answers questions
    // that the tool would otherwise put in a dialog.
    arguments.insert(arguments.begin(), {LUMORA2_PATH, "--non-interactive"});
    return std::make_unique<Process>(dir_, std::move(arguments), input);
  }
  // The order is board, type, name, loop mode, sx, sy, xlng, ylng, event. Type 3 is an image list,
  // so the fixed values mean loop mode 1, origin 8,16 and size 320 by 240.
  std::vector<std::string> HostArguments(const std::string& board, const std::string& name) {
    return {board, "3", name, "1", "8", "16", "320", "240", EventName()};
  }
  // A list with no pictures: it opens, and serves nothing.
  std::string EmptyList() const {
    const fs::path list = dir_ / "empty.lst";
    std::ofstream(list, std::ios::binary)
        << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=0\r\n";
    return list.string();
  }
  // Finds out by trying to take the lock. Any result other than kHeldElsewhere, a failure
  // included, counts as not held.
  static bool LockHeldElsewhere(const std::string& name) {
    platform::InstanceLock probe;
    return platform::InstanceLock::Acquire(name, probe) == platform::LockResult::kHeldElsewhere;
  }

  // This process plays the instance that serves a board: it holds the lock and the window.
  class RunningInstance final : public platform::ControlHandler {
   public:
    std::int32_t OnCopyData(std::uint32_t,
                            std::span<const std::uint8_t, platform::kRecordBytes> record) override {
      std::lock_guard lock(mutex);
      records.emplace_back();
      std::copy(record.begin(), record.end(), records.back().begin());
      return 0;
    }
    void OnFetchRecord() override {}
    void OnBringToFront() override {
      std::lock_guard lock(mutex);
      ++fronts;
    }
    // Guards records and fronts, which the serving thread writes and the test body reads.
    std::mutex mutex;
    std::vector<ParamInfo::Bytes> records;
    int fronts = 0;
  };
  // Needs the title the tool will look for: plain "Lumora2" with one board fitted, "Lumora2
  // [BOARD#2]" with several. The lock and the listening socket are ready before the thread starts,
  // so a tool launched afterwards finds both.
  void PlayRunningInstance(const std::string& lock_name, const std::string& title) {
    ASSERT_EQ(platform::InstanceLock::Acquire(lock_name, lock_), platform::LockResult::kAcquired);
    ASSERT_TRUE(platform::ControlServer::Listen(title, server_));
    serving_ = std::thread([this] {
      while (!stop_) {
        pollfd p{server_.fd(), POLLIN, 0};
        // The 10 ms limit makes the loop look at stop_ again even when no request arrives; an
        // endless wait would block TearDown.
        if (::poll(&p, 1, 10) > 0)
          server_.ServePending(instance_);
      }
    });
  }

  testing::TempDir folder_{"lumora2-e2e"};
  fs::path dir_;
  std::u16string event_name_;
  platform::HostEvent event_;
  std::unique_ptr<testing::Emulator> emulator_;
  platform::InstanceLock lock_;
  platform::ControlServer server_;
  RunningInstance instance_;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

TEST_F(BoardEndToEndTest, PlainFormWithOneBoardTakesIt) {
  StartEmulator("3");
  auto tool = Lumora2({});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }))
      << tool->Stderr();
  // The lock name ends in the board number, so these two checks show that the tool took board 3
  // and did not fall back to 0.
  EXPECT_TRUE(LockHeldElsewhere("LumoraMutex3"));
  EXPECT_FALSE(LockHeldElsewhere("LumoraMutex0"));
  // Messages and dialogs are printed as lines beginning with a bracketed caption; none means that
  // a single board is taken without asking.
  EXPECT_TRUE(tool->StderrLines("[").empty()) << tool->Stderr();

  // Stopped by its session, the tool closes normally and keeps its settings under board 3.
  tool->Kill(SIGTERM);
  EXPECT_EQ(tool->Wait(), 0) << tool->Stderr();
  std::ifstream file(dir_ / "machine.ini");
  std::stringstream text;
  text << file.rdbuf();
  const std::string settings = text.str();
  // The board number becomes a three-digit key, B003 for board 3.
  EXPECT_NE(settings.find("TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B003\\WakeupMode=0"),
            std::string::npos)
      << settings;
  EXPECT_EQ(settings.find("B000"), std::string::npos) << settings;
  EXPECT_FALSE(LockHeldElsewhere("LumoraMutex3"));
}

TEST_F(BoardEndToEndTest, SeveralBoardsAskWithTheFirstProposed) {
  StartEmulator("0,2");
  // The line "2" on standard input picks board 2, although board 0 is proposed.
  auto tool = Lumora2({}, "2\n");
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2 [BOARD#2]"); }))
      << tool->Stderr();
  // The line holds the caption, the dialog number, the entries separated by bars and the proposed
  // entry.
  EXPECT_EQ(
      tool->StderrLines("["),
      std::vector<std::string>{"[ボード番号設定] dialog 140: ﾎﾞｰﾄﾞ#0|ﾎﾞｰﾄﾞ#2 selected ﾎﾞｰﾄﾞ#0"});
  EXPECT_TRUE(LockHeldElsewhere("LumoraMutex2"));
}

TEST_F(BoardEndToEndTest, HostFormNamingAMissingBoard) {
  StartEmulator("0,1");
  auto tool = Lumora2(HostArguments("5", "/lists/a.lst"));
  EXPECT_EQ(tool->Wait(), 1);
  // The message's line break is printed as a backslash and an n, so the whole message stays on one
  // line.
  EXPECT_EQ(tool->StderrLines("["),
            std::vector<std::string>{"[Lumora2] error: ボード番号(#5)は装着されていません\\n"
                                     "コマンドラインパラメータを再設定して下さい"});
  // The event is signalled even when the tool refuses the request, so a waiting host is released.
  // A wait of 0 is enough because the tool has already exited.
  EXPECT_EQ(event_.Wait(0), platform::WaitResult::kSignalled);
  EXPECT_FALSE(LockHeldElsewhere("LumoraMutex5"));
}

TEST_F(BoardEndToEndTest, BadHostArgumentsGiveOneMessage) {
  StartEmulator("0");
  // In argument order these are board 16, type 9, name x, loop mode 2, sx 2048, sy 0, xlng 0 and
  // ylng 480. The single message lists the five rejected values and leaves out sy and ylng.
  auto tool = Lumora2({"16", "9", "x", "2", "2048", "0", "0", "480", EventName()});
  EXPECT_EQ(tool->Wait(), 1);
  EXPECT_EQ(
      tool->StderrLines("["),
      std::vector<std::string>{"[Lumora2] error: 不正なパラメータが渡されました\\nboard=\"16\", "
                               "type=\"9\", loop_mode=\"2\", sx=\"2048\", xlng=\"0\""});
  EXPECT_EQ(event_.Wait(0), platform::WaitResult::kSignalled);
}

TEST_F(BoardEndToEndTest, HostRecordIsHandedToTheRunningInstance) {
  StartEmulator("3");
  PlayRunningInstance("LumoraMutex3", "Lumora2");
  auto tool = Lumora2(HostArguments("3", "/lists/今日.lst"));
  EXPECT_EQ(tool->Wait(), 0);
  EXPECT_TRUE(tool->StderrLines("[").empty()) << tool->Stderr();
  EXPECT_EQ(event_.Wait(0), platform::WaitResult::kSignalled);

  // Starts from the initial record and sets what the command line carries. The comparison covers
  // all the bytes, so a difference in a field not set here fails as well.
  ParamInfo expected = ParamInfo::Initial();
  expected.board = 3;
  expected.type = SourceType::kImageList;
  // The Japanese name checks that the path survives the change from command-line bytes to the
  // record's UTF-16 text.
  SetFieldText(expected.param_name, u"/lists/今日.lst");
  expected.loop_mode = 1;
  expected.sx = 8;
  expected.sy = 16;
  expected.xlng = 320;
  expected.ylng = 240;
  SetFieldText(expected.event_name, event_name_);
  std::lock_guard lock(instance_.mutex);
  ASSERT_EQ(instance_.records.size(), 1u);
  EXPECT_EQ(instance_.records[0], expected.ToBytes());
  EXPECT_EQ(instance_.fronts, 1);
}

TEST_F(BoardEndToEndTest, EmptyParamNameSendsNothingButBringsTheWindowForward) {
  StartEmulator("3");
  PlayRunningInstance("LumoraMutex3", "Lumora2");
  // With an empty name there is no source to hand over, yet the event is signalled and the tool
  // exits with 0.
  auto tool = Lumora2(HostArguments("3", ""));
  EXPECT_EQ(tool->Wait(), 0);
  EXPECT_EQ(event_.Wait(0), platform::WaitResult::kSignalled);
  std::lock_guard lock(instance_.mutex);
  EXPECT_TRUE(instance_.records.empty());
  EXPECT_EQ(instance_.fronts, 1);
}

TEST_F(BoardEndToEndTest, HostToolReportsALaunchThatFailed) {
  StartEmulator("0,1");
  Process host(
      dir_, {LUMORA2_HOST_PATH, "launch", "--program", LUMORA2_PATH, "--non-interactive", "5", "2",
             "/movies/a.avi", "0", "0", "0", "640", "480", "lumora2-e2e-launch"});
  // 5 is lumora2-host's own status for a tool that ended without serving; the tool's status, 1,
  // appears only in the text.
  EXPECT_EQ(host.Wait(), 5);
  EXPECT_NE(host.Stdout().find("ended with status 1 without serving (failed"), std::string::npos)
      << host.Stdout();
  EXPECT_NE(host.Stderr().find("[Lumora2] error: ボード番号(#5)"), std::string::npos);
}

TEST_F(BoardEndToEndTest, HostFormHandsOverToARealRunningInstance) {
  StartEmulator("0");
  auto running = Lumora2({});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }));
  auto second = Lumora2(HostArguments("0", "/lists/a.lst"));
  EXPECT_EQ(second->Wait(), 0);  // returns only after the running instance handled the record
  EXPECT_TRUE(second->StderrLines("[").empty()) << second->Stderr();
  EXPECT_EQ(event_.Wait(0), platform::WaitResult::kSignalled);
  // The first instance must survive the hand-over, since it is the one that goes on holding the
  // board.
  EXPECT_TRUE(running->Running());
}

TEST_F(BoardEndToEndTest, HostToolLaunchReportsTheToolReady) {
  StartEmulator("0");
  const std::string list = EmptyList();
  Process host(dir_, {LUMORA2_HOST_PATH, "launch", "--program", LUMORA2_PATH, "--non-interactive",
                      "0", "3", list, "0", "0", "0", "640", "480", "lumora2-e2e-ready"});
  EXPECT_EQ(host.Wait(), 0);
  const std::string out = host.Stdout();
  // rfind with position 0 matches only at the start of the text. The process id follows this
  // prefix directly, which is where the number is read below.
  EXPECT_EQ(out.rfind("signalled: lumora2 (pid ", 0), 0u) << out;
  EXPECT_NE(out.find(") is ready"), std::string::npos) << out;
  EXPECT_TRUE(platform::ControlWindowExists("Lumora2"));
  // The launched tool outlives lumora2-host; end it here.
  const pid_t pid =
      static_cast<pid_t>(std::atoi(out.c_str() + std::strlen("signalled: lumora2 (pid ")));
  // atoi gives 0 when it finds no digits, and kill() with 0 would signal the test's whole process
  // group.
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
  // Other tests look for the same plain title, so the window has to be gone before this one ends.
  EXPECT_TRUE(Eventually([] { return !platform::ControlWindowExists("Lumora2"); }));
}

TEST_F(BoardEndToEndTest, HostToolSendsARecordThatTheToolTakes) {
  StartEmulator("0");
  auto tool = Lumora2({});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }));
  const std::string list = EmptyList();
  Process host(dir_, {LUMORA2_HOST_PATH, "send", "--timeout", "10000", "0", "3", list, "0", "0",
                      "0", "640", "480", "lumora2-e2e-send"});
  EXPECT_EQ(host.Wait(), 0) << host.Stderr();
  EXPECT_EQ(host.Stdout().rfind("ready:", 0), 0u) << host.Stdout();
  // A movie that does not exist: taken, and the tool says why it cannot serve it.
  Process missing(dir_, {LUMORA2_HOST_PATH, "send", "--timeout", "10000", "0", "2", "/movies/a.avi",
                         "0", "0", "0", "640", "480", "lumora2-e2e-send"});
  // Status 4 separates a record that was taken but whose source failed from a ready one, which
  // gives 0.
  EXPECT_EQ(missing.Wait(), 4) << missing.Stderr();
  EXPECT_EQ(missing.Stdout().rfind("taken, but source failed: /movies/a.avi: ", 0), 0u)
      << missing.Stdout();
  EXPECT_TRUE(tool->Running());
}

// A termination signal while a modal dialog is open ends the tool in order (issue 17, item 14):
// the board selection at start-up, or a message box.
TEST_F(BoardEndToEndTest, ATerminationSignalEndsTheToolWhateverDialogIsOpen) {
  StartEmulator("0,2");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  // With no arguments and two boards fitted the tool asks which to use; board 5 is not fitted, so
  // the second case stops at the error box.
  for (const Case& c : {Case{"board selection", {}}, Case{"message box",
                                                          {"5", "3", "/lists/a.lst", "1", "8", "16",
                                                           "320", "240", EventName()}}}) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(c.name) + " signal " + std::to_string(signal_number));
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.begin(), LUMORA2_PATH);  // interactive: real dialogs, off screen
      // Started directly because Lumora2() would add the non-interactive flag, and then no dialog
      // would open.
      Process tool(dir_, arguments);
      // Let start-up reach its dialog.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      // A tool that had already ended by itself would pass the checks below without ever receiving
      // the signal.
      ASSERT_TRUE(tool.Running()) << tool.Stderr();
      tool.Kill(signal_number);
      const bool ended = Eventually([&] { return !tool.Running(); }, 500);  // 5 s
      EXPECT_TRUE(ended) << "still running 5 s after the signal";
      if (!ended)
        tool.Kill(SIGKILL);
      const int status = tool.Wait();
      // A status of 128 or more stands for death by signal, in the shell's manner: SIGTERM, number
      // 15, would give 143. A lower status means that the tool left through its own exit path.
      EXPECT_LT(status, 128) << "ended by the signal itself, not in order";
    }
  }
}

}  // namespace
}  // namespace lumora
