// What lumora2-host tells its caller, end to end: a launch or send whose source fails, a send
// for a board no tool serves, a record out of range, a launch that times out, a request read
// after its host gave up, a close request that ends the launched tool, and the journal line of
// a task. The real lumora2 (non-interactive, off screen), lumora2-host and the emulator.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "support/emulator.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"
#include "support/test_bitmaps.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Eventually;
using testing::Process;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 8;

std::uint8_t GreyOf(int picture) {
  return static_cast<std::uint8_t>(30 + 40 * picture);
}

// The pid lumora2-host printed for the tool it launched ("... lumora2 (pid N) ...").
pid_t LaunchedPid(const std::string& out) {
  const std::size_t at = out.find("(pid ");
  return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + at + 5));
}

class HostTruthEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    testing::KeepChildrenIn(dir_);
    for (int i = 0; i < 4; ++i)
      testing::WriteGreyBitmap(dir_ / ("p" + std::to_string(i) + ".bmp"), kSide, kSide, GreyOf(i));
    std::ofstream(List(), std::ios::binary)
        << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=4\r\n"
        << (dir_ / "p0.bmp").string() << "\r\n"
        << (dir_ / "p1.bmp").string() << "\r\n"
        << (dir_ / "p2.bmp").string() << "\r\n"
        << (dir_ / "p3.bmp").string() << "\r\n";
  }
  void TearDown() override {
    for (const pid_t pid : launched_) {
      ::kill(pid, SIGCONT);
      ::kill(pid, SIGTERM);
    }
    if (tool_ && tool_->Running()) {
      tool_->Kill(SIGCONT);
      tool_->Kill(SIGTERM);
      tool_->Wait();
    }
    ::unsetenv("LUMORA2_JOURNAL");
    const std::string name = Event("start");
    platform::HostEvent::Unlink(std::u16string(name.begin(), name.end()));
  }
  std::string List() const { return (dir_ / "four.lst").string(); }
  std::string Event(const std::string& what) const {
    return "lumora2-truth-" + what + "-" + std::to_string(::getpid());
  }
  void StartEmulator(const std::string& boards) {
    ASSERT_TRUE(emulator_.Start({"--boards", boards, "--images", "1:8x8:0"}));
  }

  struct Run {
    int status = -1;
    std::string out;
    std::string err;
  };
  Run Host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), LUMORA2_HOST_PATH);
    Process host(dir_, std::move(arguments));
    Run run;
    run.status = host.Wait();
    run.out = host.Stdout();
    run.err = host.Stderr();
    return run;
  }
  // lumora2-host launch of the list (or `name`) for board 0; the launched tool is ended in
  // TearDown.
  Run Launch(const std::string& type, const std::string& name, int timeout_ms = 20000) {
    Run run = Host({"launch", "--program", LUMORA2_PATH, "--non-interactive", "--timeout",
                    std::to_string(timeout_ms), "0", type, name, "0", "0", "0", "8", "8",
                    Event("launch")});
    if (const pid_t pid = LaunchedPid(run.out); pid > 0)
      launched_.push_back(pid);
    return run;
  }
  // lumora2 started directly for board 0, serving the list, ready once its window exists.
  void StartTool(const std::string& title) {
    const std::string name = Event("start");
    ASSERT_TRUE(platform::HostEvent::Create(std::u16string(name.begin(), name.end()), event_));
    tool_ = std::make_unique<Process>(
        dir_, std::vector<std::string>{LUMORA2_PATH, "--non-interactive", "0", "3", List(), "0",
                                       "0", "0", "8", "8", Event("start")});
    ASSERT_TRUE(Eventually([&] { return platform::ControlWindowExists(title); }))
        << tool_->Stderr();
  }
  Run Send(const std::string& board, const std::string& type, const std::string& name,
           int timeout_ms = 20000, const std::string& xlng = "8") {
    return Host({"send", "--timeout", std::to_string(timeout_ms), board, type, name, "0", "0", "0",
                 xlng, "8", Event("send")});
  }
  // One task signal for image 1 of board 0: the task id and status (-1: no answer).
  std::pair<int, int> Signal() {
    const auto result = emulator_.Tool("--timeout 20000 signal --board 0 --image 1");
    int task = -1;
    int status = -1;
    int error = 0;
    if (std::sscanf(result.output.c_str(), "task %d status %d error %d", &task, &status, &error) !=
        3)
      return {-1, -1};
    return {task, status};
  }
  // The picture board image 1 of board 0 holds: 0..3, or -1 for none of them.
  int BoardPicture() {
    const int grey = emulator_.DumpedGrey(0, 1);
    for (int i = 0; i < 4; ++i)
      if (grey == GreyOf(i))
        return i;
    return -1;
  }
  nlohmann::json Status() {
    const Run run = Host({"status", "--board", "0", "--json"});
    return nlohmann::json::parse(run.out, nullptr, false);
  }

  testing::TempDir folder_{"lumora2-e2e-truth"};
  fs::path dir_;
  testing::Emulator emulator_;
  platform::HostEvent event_;
  std::unique_ptr<Process> tool_;
  std::vector<pid_t> launched_;
};

// The tool took the record but could not open its source: launch and send say so at once, with
// the tool's message in its language and in English, and status names the source as failed.
TEST_F(HostTruthEndToEndTest, ASourceThatFailsIsReportedWithItsMessage) {
  StartEmulator("0");
  const std::string missing = (dir_ / "missing.lst").string();
  const auto start = Clock::now();
  const Run launched = Launch("3", missing);
  // The tool signals a second after it started; the answer comes within a second after that.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(launched.status, 4) << launched.out << launched.err;
  EXPECT_NE(launched.out.find("source failed: " + missing + ": message 136: "), std::string::npos)
      << launched.out;
  EXPECT_NE(launched.out.find("(Cannot open the .lst file.)"), std::string::npos) << launched.out;
  // The tool's own report of it (on the launching host's standard error), once.
  const std::string said = launched.err;
  const std::string box = "lstファイルオープンエラー";
  ASSERT_NE(said.find(box), std::string::npos) << said;
  EXPECT_EQ(said.find(box, said.find(box) + 1), std::string::npos) << said;
  nlohmann::json status = Status();
  EXPECT_EQ(status["source"]["name"], missing);
  EXPECT_EQ(status["source"]["failed"], true);
  EXPECT_EQ(status["source"]["error"]["message"], 136);

  // A missing movie is named as well (with the system's words for it); the send is told at
  // once, not after its time.
  const std::string movie = (dir_ / "missing.avi").string();
  const auto sent_at = Clock::now();
  const Run sent = Send("0", "2", movie, 20000);
  EXPECT_LT(Clock::now() - sent_at, std::chrono::seconds(5));
  EXPECT_EQ(sent.status, 4) << sent.out;
  EXPECT_NE(sent.out.find("source failed: " + movie + ": message 0: No such file or directory"),
            std::string::npos)
      << sent.out;
  status = Status();
  EXPECT_EQ(status["source"]["name"], movie);
  EXPECT_EQ(status["source"]["failed"], true);

  // A good record after it is ready and served.
  const Run good = Send("0", "3", List());
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(Signal().second, 0);
  EXPECT_EQ(BoardPicture(), 0);
  EXPECT_EQ(Status()["source"]["failed"], false);
}

// A send for a board that no tool serves finds none, although the only tool answers to the
// plain title; that tool goes on serving its own board.
TEST_F(HostTruthEndToEndTest, ASendForAnotherBoardFindsNoToolAndTheToolServesOn) {
  StartEmulator("0");
  StartTool("Lumora2");
  const Run sent = Send("5", "3", List(), 2000);
  EXPECT_EQ(sent.status, 2);
  EXPECT_NE(sent.err.find("no running lumora2 serves board 5"), std::string::npos) << sent.err;
  EXPECT_TRUE(tool_->Running());
  EXPECT_EQ(Signal().second, 0);
  EXPECT_EQ(BoardPicture(), 0);
}

// A record out of range is refused, named, and never reaches the tool.
TEST_F(HostTruthEndToEndTest, ARecordOutOfRangeNeverReachesTheTool) {
  StartEmulator("0");
  StartTool("Lumora2");
  ASSERT_EQ(Signal().second, 0);  // the list stands at picture 1 now
  const Run type = Send("0", "7", List());
  EXPECT_EQ(type.status, 2);
  EXPECT_NE(type.err.find("TYPE must be"), std::string::npos) << type.err;
  const Run xlng = Send("0", "3", List(), 2000, "0");
  EXPECT_EQ(xlng.status, 2);
  EXPECT_NE(xlng.err.find("XLNG must be 1..2048"), std::string::npos) << xlng.err;
  EXPECT_FALSE(fs::exists("/dev/shm/Lumora Object"));
  EXPECT_EQ(Signal().second, 0);
  EXPECT_EQ(BoardPicture(), 1);  // not restarted
}

// A launch whose time runs out before the tool is ready leaves the tool running as launched:
// no interface error, and it serves.
TEST_F(HostTruthEndToEndTest, ALaunchThatTimesOutLeavesTheToolRunning) {
  StartEmulator("0");
  const Run launched = Launch("3", List(), 50);
  EXPECT_EQ(launched.status, 1) << launched.out << launched.err;
  EXPECT_EQ(launched.out.rfind("timeout:", 0), 0u) << launched.out;
  ASSERT_GT(LaunchedPid(launched.out), 0);
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }));
  EXPECT_EQ(Signal().second, 0);
  EXPECT_EQ(BoardPicture(), 0);
  EXPECT_EQ(::kill(LaunchedPid(launched.out), 0), 0);  // still running
  // Its messages went to the launching host's standard error: none.
  std::ifstream in(dir_ / "process1.err");
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str().find("インターフェースエラー"), std::string::npos) << read.str();
}

// The tool is busy for a second (stopped) while a host sends with half a second to spare: the
// host hears "timeout", withdraws its record, and the tool, reading the request afterwards,
// changes nothing: the list goes on where it stood.
TEST_F(HostTruthEndToEndTest, ARequestItsHostGaveUpOnChangesNothing) {
  StartEmulator("0,1");  // the tool's title names its board
  StartTool("Lumora2 [BOARD#0]");
  ASSERT_EQ(Signal().second, 0);
  ASSERT_EQ(Signal().second, 0);
  ASSERT_EQ(BoardPicture(), 1);
  tool_->Kill(SIGSTOP);
  const auto stopped_at = Clock::now();
  const Run sent = Send("0", "3", List(), 500);
  EXPECT_EQ(sent.status, 1) << sent.out << sent.err;
  EXPECT_NE(sent.out.find("withdrawn"), std::string::npos) << sent.out;
  std::this_thread::sleep_until(stopped_at + std::chrono::seconds(1));
  tool_->Kill(SIGCONT);
  EXPECT_EQ(Signal().second, 0);
  EXPECT_EQ(BoardPicture(), 2) << tool_->Stderr();
}

// A close request raised while no tool ran ends the next launched tool as soon as it begins:
// it handed nothing over, and the host is told it ended.
TEST_F(HostTruthEndToEndTest, ALaunchedToolThatClosesIsNoHandOver) {
  StartEmulator("0");
  ASSERT_EQ(emulator_.Tool("close-request --board 0 --no-wait").status, 0);
  const Run launched = Launch("3", List());
  EXPECT_EQ(launched.status, 5) << launched.out << launched.err;
  EXPECT_EQ(launched.out.find("handed"), std::string::npos) << launched.out;
  EXPECT_NE(launched.out.find("ended with status 0 without serving"), std::string::npos)
      << launched.out;
}

// The journal line of a task, waited for: it is written a moment after the answer.
TEST_F(HostTruthEndToEndTest, TheJournalLineOfATaskIsWaitedFor) {
  StartEmulator("0");
  ::setenv("LUMORA2_JOURNAL", (dir_ / "served.jsonl").c_str(), 1);
  StartTool("Lumora2");
  const auto [task, status] = Signal();
  ASSERT_EQ(status, 0);
  const Run line =
      Host({"journal", "--board", "0", "--task", std::to_string(task), "--wait", "10000"});
  EXPECT_EQ(line.status, 0) << line.err;
  const nlohmann::json json = nlohmann::json::parse(line.out, nullptr, false);
  ASSERT_TRUE(json.is_object()) << line.out;
  EXPECT_EQ(json["task_id"], task);
  EXPECT_EQ(json["pictures"][0]["list_index"], 0);
  const Run none =
      Host({"journal", "--board", "0", "--task", std::to_string(task + 100), "--wait", "100"});
  EXPECT_EQ(none.status, 1);
}

}  // namespace
}  // namespace lumora
