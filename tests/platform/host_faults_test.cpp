// Host-side faults (issue 17, items 8, 9 and 12): a stopped tool never makes the host library
// or lumora2-host wait past its time limit; a host event made first by another user is refused
// by both ends; results tell their reasons apart; a failed send leaves no block behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/param_info.h"
#include "lumora2_host.h"
#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "platform/shared_block.h"
#include "support/runtime_fixture.h"
#include "support/watchdog.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;

// Looks for the block's file rather than opening the block, so the check cannot itself take the
// record.
bool BlockExists() {
  return std::filesystem::exists("/dev/shm/Lumora Object");
}

// Takes the record from the block and (with `signal`) signals the host's event.
class TakingTool final : public platform::ControlHandler {
 public:
  std::int32_t OnCopyData(std::uint32_t, std::span<const std::uint8_t, 1068>) override { return 0; }
  void OnFetchRecord() override {
    std::array<std::uint8_t, 1068> bytes{};
    // Without a record there is no event name to signal, so the host is left waiting until its own
    // time limit.
    if (platform::TakeRecordFromSharedBlock(bytes) != platform::BlockResult::kTaken)
      return;
    const ParamInfo taken = ParamInfo::FromBytes(bytes);
    platform::HostEvent event;
    if (signal && platform::HostEvent::Open(FieldText(taken.event_name), event))
      event.Signal();
  }
  void OnBringToFront() override {}
  // Read on the serving thread without a lock, so tests change it only while no such thread runs.
  bool signal = true;
};

class HostFaultsTest : public testing::RuntimeDirFixture {
 protected:
  // The thread uses server_ and tool_, so it is joined before anything is torn down. Tests that
  // only call Stopped have no thread, hence the joinable check. The block is unlinked because it
  // would outlive a failed test and be seen by the next one.
  void TearDown() override {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    platform::SharedBlockWriter::Unlink();
    RuntimeDirFixture::TearDown();
  }
  // A window that listens but never reads: a tool stopped with SIGSTOP.
  void Stopped(const std::string& title) {
    ASSERT_TRUE(platform::ControlServer::Listen(title, server_));
  }
  void Serving(const std::string& title) {
    ASSERT_TRUE(platform::ControlServer::Listen(title, server_));
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{server_.fd(), POLLIN, 0};
        // The 10 ms limit lets the loop see stop_ soon after it is set; an endless poll would
        // block the join when no request comes.
        if (::poll(&p, 1, 10) > 0)
          server_.ServePending(tool_);
      }
    });
  }
  Lumora2ParamInfo Record(const std::string& event) {
    Lumora2ParamInfo record;
    lumora2_param_init(&record);
    record.board = 0;
    record.type = 2;
    lumora2_param_set_text(record.param_name, "/movies/a.avi");
    record.xlng = 64;
    record.ylng = 48;
    lumora2_param_set_text(record.event_name, event.c_str());
    return record;
  }
  // Event names are shared by the whole system, so the process id keeps test runs going on at the
  // same time apart.
  std::string EventName() { return "lumora2-faults-" + std::to_string(::getpid()); }

  platform::ControlServer server_;
  TakingTool tool_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(HostFaultsTest, AStoppedToolMakesSendTimeOutWithinItsLimit) {
  Stopped("Lumora2");
  const Lumora2ParamInfo record = Record(EventName());
  // The send runs in a child under a 10 second limit, so one that hangs fails the test instead of
  // blocking the run. The exit code tells the cases apart: 10 is a send that came back too late,
  // 20 plus the result code is a wrong result or a record marked as taken.
  const auto outcome = testing::RunInChild(
      [&] {
        Lumora2SendResult result{};
        const auto start = Clock::now();
        const int rc = lumora2_send("Lumora2", &record, 500, &result);
        const auto took = Clock::now() - start;
        // Three times the 500 ms given to the send, which leaves a second of slack for a loaded
        // machine.
        if (took > std::chrono::milliseconds(1500))
          return 10;
        return rc == LUMORA2_TIMEOUT && result.taken == 0 ? 0 : 20 + rc;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(outcome.finished) << "lumora2_send waited without limit on a stopped tool";
  EXPECT_EQ(outcome.exit_code, 0);
  // Nothing was posted: the block is not left for a tool that never took it.
  EXPECT_FALSE(BlockExists());
}

TEST_F(HostFaultsTest, TheHostToolExitStatusTellsTakenButNotReadyFromATimeout) {
  struct Case {
    bool stopped;
    int status;
    const char* output;
  };
  // In the first case the tool takes the record but signals nothing, giving status 3; in the
  // second nobody reads the request, giving status 1.
  for (const Case& c : {Case{false, 3, "taken:"}, Case{true, 1, "timeout:"}}) {
    SCOPED_TRACE(c.output);
    tool_.signal = false;
    if (c.stopped)
      Stopped("Lumora2 [Unit0]");
    else
      Serving("Lumora2 [Unit0]");
    const std::string out = (root_ / "host.out").string();
    // Both output streams go to one file, so the message is found whichever stream it was written
    // to.
    const std::string command = std::string(LUMORA2_HOST_PATH) +
                                " send --timeout 400 0 2 /movies/a.avi 0 0 0 64 48 " + EventName() +
                                " > '" + out + "' 2>&1";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream in(out);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // output begins with the expected word.
    EXPECT_EQ(text.rfind(c.output, 0), 0u) << text;
    // Both cases use the same title. The thread must have ended before server_ is replaced, as it
    // polls that server's descriptor, and stop_ is cleared so that a later Serving would not quit
    // at once.
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    stop_ = false;
    server_ = platform::ControlServer();
  }
}

TEST_F(HostFaultsTest, ANegativeTimeoutIsRefused) {
  // A window is served so that the refusal can only come from the timeout, not from a missing
  // tool.
  Serving("Lumora2");
  const Lumora2ParamInfo record = Record(EventName());
  Lumora2SendResult sent{};
  EXPECT_EQ(lumora2_send("Lumora2", &record, -1, &sent), LUMORA2_E_ARGUMENT);
  EXPECT_EQ(sent.posted, 0);
  Lumora2LaunchResult launched{};
  EXPECT_EQ(lumora2_launch("/bin/true", &record, -5, 0, &launched), LUMORA2_E_ARGUMENT);
  EXPECT_EQ(launched.pid, 0);
  const std::string command = std::string(LUMORA2_HOST_PATH) +
                              " send --timeout -1 0 2 /movies/a.avi 0 0 0 64 48 > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(HostFaultsTest, ResultCodesNameTheReasonAndAFailedSendRemovesItsBlock) {
  const Lumora2ParamInfo record = Record(EventName());
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send("Lumora2", &record, 200, &result), LUMORA2_E_NO_WINDOW);
  // A window that refuses the peer: the block made for it is removed again.
  ASSERT_TRUE(platform::ControlServer::Listen("Lumora2", server_));
  // One above our own user id makes this very process a stranger to the window. It is set before
  // the thread starts, which is why Serving is not used here.
  server_.set_allowed_uid(::geteuid() + 1);
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{server_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 10) > 0)
        server_.ServePending(tool_);
    }
  });
  EXPECT_EQ(lumora2_send("Lumora2", &record, 1000, &result), LUMORA2_E_REFUSED);
  EXPECT_EQ(result.posted, 0);
  EXPECT_FALSE(BlockExists());
  // An empty event name gets one made up; a name no event can bear is refused.
  Lumora2ParamInfo unnamed = record;
  // Getting as far as the window's refusal, rather than an argument error, shows that the empty
  // name was accepted.
  std::memset(unnamed.event_name, 0, sizeof unnamed.event_name);
  EXPECT_EQ(lumora2_send("Lumora2", &unnamed, 100, &result), LUMORA2_E_REFUSED);
  Lumora2ParamInfo misnamed = record;
  lumora2_param_set_text(misnamed.event_name, "a/b");
  EXPECT_EQ(lumora2_send("Lumora2", &misnamed, 100, &result), LUMORA2_E_ARGUMENT);
}

// Another user makes the host's event first and can post it at will.
class ForeignEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "making an event of another user needs root";
    name_ = "lumora2-foreign-" + std::to_string(::getpid());
    // The name is plain ASCII, so widening it char by char gives correct UTF-16.
    semaphore_ = *platform::SemaphoreNameForEvent(std::u16string(name_.begin(), name_.end()));
    sem_t* sem = ::sem_open(semaphore_.c_str(), O_CREAT | O_EXCL, 0666, 0u);
    ASSERT_NE(sem, SEM_FAILED);
    ::sem_close(sem);
    // glibc keeps the semaphore "/x" in the file /dev/shm/sem.x, so the leading slash is dropped.
    const std::string file = "/dev/shm/sem." + semaphore_.substr(1);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    // The mode given to sem_open was cut by the umask. Setting it outright lets everyone open the
    // event, so a refusal has to rest on its owner.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no semaphore was made and the name is still
    // empty.
    if (!semaphore_.empty())
      ::sem_unlink(semaphore_.c_str());
  }
  std::string name_;
  std::string semaphore_;
};

TEST_F(ForeignEventTest, TheHostRefusesItAndTheToolTreatsItAsMissing) {
  const std::u16string name(name_.begin(), name_.end());
  platform::HostEvent event;
  EXPECT_FALSE(platform::HostEvent::Create(name, event));
  EXPECT_FALSE(platform::HostEvent::Open(name, event));
  EXPECT_EQ(lumora2_event_create(name_.c_str()), nullptr);
  // launch reports the event failure rather than a ready tool that never started.
  const char* const arguments[9] = {"0",  "2",  "/movies/a.avi", "0", "0", "0",
                                    "64", "48", name_.c_str()};
  Lumora2LaunchResult result{};
  EXPECT_EQ(lumora2_launch_arguments("/bin/true", arguments, 200, 0, &result), LUMORA2_E_EVENT);
  // A pid of 0 shows that the program was not started once the event had failed.
  EXPECT_EQ(result.pid, 0);
  // The foreign event is left alone.
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/sem." + semaphore_.substr(1)));
}

TEST(OwnEventTest, AnEventLeftByAnEarlierHostOfThisUserIsTakenOverAndReset) {
  const std::string name = "lumora2-own-" + std::to_string(::getpid());
  const std::u16string units(name.begin(), name.end());
  platform::HostEvent first;
  ASSERT_TRUE(platform::HostEvent::Create(units, first));
  // Leaves a signal pending while the first handle is still open. Had the second Create kept it, a
  // host would believe its tool ready before it had started.
  first.Signal();
  platform::HostEvent second;
  ASSERT_TRUE(platform::HostEvent::Create(units, second));
  EXPECT_FALSE(second.IsSignalled());
  platform::HostEvent tool;
  EXPECT_TRUE(platform::HostEvent::Open(units, tool));
  // A named semaphore outlives its process, so it is removed by hand.
  platform::HostEvent::Unlink(units);
}

}  // namespace
}  // namespace lumora
