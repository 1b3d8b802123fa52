// Hosts and the board where they meet, end to end: a host record whose start fails, and two hosts
// sending at the same moment to the tools of two boards. The real lumora2 (non-interactive, off
// screen), lumora2-host and the emulator, board memory read back with kt410-board dump.

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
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

constexpr int kSide = 8;

std::uint8_t GreyOf(int picture) {
  return static_cast<std::uint8_t>(30 + 40 * picture);
}

class HostSeamsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    testing::KeepChildrenIn(dir_);
    ASSERT_TRUE(emulator_.Start({"--boards", "0,1", "--images", "1:8x8:0"}));
    for (int i = 0; i < 4; ++i) {
      testing::WriteGreyBitmap(dir_ / ("p" + std::to_string(i) + ".bmp"), kSide, kSide, GreyOf(i));
      std::ofstream(dir_ / ("l" + std::to_string(i) + ".lst"), std::ios::binary)
          << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=1\r\n"
          << (dir_ / ("p" + std::to_string(i) + ".bmp")).string() << "\r\n";
    }
  }
  void TearDown() override {
    for (auto& tool : tools_) {
      if (tool && tool->Running()) {
        tool->Kill(SIGTERM);
        tool->Wait();
      }
    }
    for (const std::u16string& name : launch_events_)
      platform::HostEvent::Unlink(name);
  }
  std::string List(int picture) const {
    return (dir_ / ("l" + std::to_string(picture) + ".lst")).string();
  }

  // lumora2 started as a host would start it for `board`, serving list `picture`.
  void Start(int board, int picture) {
    const std::string name =
        "lumora2-seams-launch-" + std::to_string(::getpid()) + "-" + std::to_string(board);
    launch_events_.emplace_back(name.begin(), name.end());
    platform::HostEvent event;
    ASSERT_TRUE(platform::HostEvent::Create(launch_events_.back(), event));
    tools_.push_back(std::make_unique<Process>(
        dir_, std::vector<std::string>{LUMORA2_PATH, "--non-interactive", std::to_string(board),
                                       "3", List(picture), "0", "0", "0", "8", "8", name}));
    const std::string title = "Lumora2 [BOARD#" + std::to_string(board) + "]";
    ASSERT_TRUE(Eventually([&] { return platform::ControlWindowExists(title); }))
        << tools_.back()->Stderr();
  }
  // lumora2-host send of `type`/`name` for `board`: its exit status and what it printed.
  std::pair<int, std::string> Send(int board, const std::string& type, const std::string& name,
                                   const std::string& event, int timeout_ms = 20000) {
    std::unique_ptr<Process> host;
    {
      const std::lock_guard lock(spawn_mutex_);  // the process helper numbers its files
      host = std::make_unique<Process>(
          dir_, std::vector<std::string>{LUMORA2_HOST_PATH, "send", "--timeout",
                                         std::to_string(timeout_ms), std::to_string(board), type,
                                         name, "0", "0", "0", "8", "8", event});
    }
    const int status = host->Wait();
    return {status, host->Stdout()};
  }
  // One task signal for image 1 of `board`: its status, -1 when no answer came.
  int Signal(int board, int timeout_ms = 20000) {
    const auto result = emulator_.Tool("--timeout " + std::to_string(timeout_ms) +
                                       " signal --board " + std::to_string(board) + " --image 1");
    int task = 0;
    int status = -1;
    int error = 0;
    if (std::sscanf(result.output.c_str(), "task %d status %d error %d", &task, &status, &error) !=
        3)
      return -1;
    return status;
  }
  // The picture board image 1 holds: 0..3, or -1 for none of them.
  int BoardPicture(int board) {
    const int grey = emulator_.DumpedGrey(board, 1);
    if (grey < 0)
      return -2;
    for (int i = 0; i < 4; ++i)
      if (grey == GreyOf(i))
        return i;
    return -1;
  }

  testing::TempDir folder_{"lumora2-e2e-seams"};
  fs::path dir_;
  testing::Emulator emulator_;
  std::vector<std::unique_ptr<Process>> tools_;
  std::vector<std::u16string> launch_events_;
  std::mutex spawn_mutex_;
};

// A record whose start fails leaves the board answered, with nothing written; the next good
// record is served.
TEST_F(HostSeamsEndToEndTest, FailedHostRecordKeepsTheBoardAnswered) {
  Start(0, 0);
  const std::string event = "lumora2-seams-" + std::to_string(::getpid());
  struct Case {
    std::string type;
    std::string name;
  };
  for (const Case& c : {Case{"2", (dir_ / "missing.avi").string()},
                        Case{"3", (dir_ / "missing.lst").string()}, Case{"1", "7"}}) {
    SCOPED_TRACE(c.type + " " + c.name);
    // Taken at once and never ready: the host is told the source failed.
    const auto [status, out] = Send(0, c.type, c.name, event, 3000);
    EXPECT_EQ(status, 4) << out;
    const int answer = Signal(0);
    EXPECT_NE(answer, -1) << "no answer; " << tools_[0]->Stderr();
    if (c.type == "2") {
      EXPECT_EQ(answer, 0);  // the movie write with no movie fails without an error code
    }
    EXPECT_EQ(BoardPicture(0), -1);  // nothing written
  }
  const auto [status, out] = Send(0, "3", List(1), event);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(Signal(0), 0);
  EXPECT_EQ(BoardPicture(0), 1);
}

// Two hosts, each serving its own board, send at the same moment round after round: each tool
// takes its own board's record and each host hears the truth.
TEST_F(HostSeamsEndToEndTest, TwoHostsSendingAtOnceEachReachTheirOwnBoard) {
  Start(0, 0);
  Start(1, 2);
  constexpr int kRounds = 50;
  std::barrier start(2);
  std::vector<std::string> faults[2];
  auto host = [&](int board) {
    const std::string event =
        "lumora2-seams-" + std::to_string(::getpid()) + "-host" + std::to_string(board);
    for (int round = 0; round < kRounds; ++round) {
      // Each round changes the record: board b alternates between pictures 2b and 2b + 1.
      const int picture = 2 * board + (round + 1) % 2;
      start.arrive_and_wait();
      const auto [status, out] = Send(board, "3", List(picture), event);
      const int answer = Signal(board);
      const int served = BoardPicture(board);
      if (status != 0 || answer != 0 || served != picture) {
        faults[board].push_back("round " + std::to_string(round) + ": send " +
                                std::to_string(status) + " (" + out + "), signal " +
                                std::to_string(answer) + ", picture " + std::to_string(served) +
                                " instead of " + std::to_string(picture));
      }
    }
  };
  std::thread other(host, 1);
  host(0);
  other.join();
  for (int board = 0; board < 2; ++board) {
    EXPECT_TRUE(faults[board].empty()) << "board " << board << ": " << faults[board].size()
                                       << " faults, first " << faults[board].front();
  }
}

}  // namespace
}  // namespace lumora
