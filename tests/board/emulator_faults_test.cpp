// The board emulator under load (issue 17, item 7): at its descriptor limit kt410-boardd neither
// spins nor stops serving once descriptors free up; the queue of raised, undelivered task
// signals is bounded; kt410-board waits for every answer with a time limit.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol.h"
#include "support/emulator.h"
#include "support/process.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;

// The processor time a process used so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14)
      utime = std::stol(field);
    if (i == 15)
      stime = std::stol(field);
  }
  return utime + stime;
}

int Connect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(EmulatorFaults, AtItsDescriptorLimitTheServiceRestsAndRecovers) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start({}, 64));
  // The process that serves is prlimit's exec'd child: same pid.
  std::vector<int> clients;
  for (int i = 0; i < 90; ++i) {
    const int fd = Connect(emulator.socket());
    if (fd >= 0)
      clients.push_back(fd);
  }
  ASSERT_GE(clients.size(), 64u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = CpuTicks(emulator.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long used = CpuTicks(emulator.pid()) - before;
  const long per_second = ::sysconf(_SC_CLK_TCK);
  EXPECT_LT(used, per_second / 4) << "kt410-boardd spun at its descriptor limit";
  // A ping at the limit gives up within its time limit.
  const auto start = Clock::now();
  EXPECT_NE(emulator.Tool("--timeout 500 ping").status, 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  for (int fd : clients)
    ::close(fd);
  // Once the descriptors are free again, the service answers.
  EXPECT_EQ(emulator.Tool("--timeout 3000 ping").status, 0);
}

TEST(EmulatorFaults, RaisedButUndeliveredSignalsAreBounded) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  // Nobody listens on board 0: every signal stays queued.
  const auto raised = emulator.Tool("signal --board 0 --image 1 --no-wait --count 1030");
  EXPECT_EQ(raised.status, 1);
  std::size_t lines = 0;
  for (char c : raised.output)
    lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 1024u);  // the 1025th is refused
  EXPECT_FALSE(emulator.LogLines("refused: 1024 signals undelivered").empty());
}

// The sequence numbers of a printed log, in order.
std::vector<long> Sequences(const std::string& log) {
  std::vector<long> sequences;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    sequences.push_back(std::stol(line));
  return sequences;
}

// A log many times longer than a client's socket holds comes out whole, to print and to take:
// the service sends it a few messages at a time, the tool asks again while lines remain.
TEST(EmulatorFaults, ALogLongerThanTheSocketHoldsIsPrintedAndTakenWhole) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const int admin = kt410sim::Connect(emulator.socket(), 5000);
  ASSERT_GE(admin, 0);
  constexpr long kLines = 20000;  // about 1 MB of log
  for (long i = 0; i < kLines; ++i) {
    kt410sim::Header request = kt410sim::Request(kt410sim::Op::kAdminFailOpen);
    const auto reply = kt410sim::Call(admin, request);  // board 0, code 0: logged, no failure
    ASSERT_TRUE(reply.has_value());
  }
  ::close(admin);
  std::vector<long> whole(kLines + 1);  // the service's start is its first line
  for (std::size_t i = 0; i < whole.size(); ++i)
    whole[i] = static_cast<long>(i) + 1;

  const auto printed = emulator.Tool("log");
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(Sequences(printed.output), whole);
  const auto taken = emulator.Tool("log --take");
  EXPECT_EQ(taken.status, 0);
  EXPECT_EQ(Sequences(taken.output), whole);
  EXPECT_EQ(emulator.Tool("log").output, "");
}

// --json: one object a line, for scripts.
TEST(EmulatorFaults, SignalsAreWrittenAsJsonWhenAskedTo) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const auto raised = emulator.Tool("signal --board 0 --image 1 --no-wait --count 2 --json");
  EXPECT_EQ(raised.status, 0);
  EXPECT_EQ(raised.output, "{\"task\":1,\"raised\":true}\n{\"task\":2,\"raised\":true}\n");
  // Nobody answers: the wait gives up.
  const auto waited = emulator.Tool("--timeout 200 signal --board 0 --image 1 --json");
  EXPECT_EQ(waited.status, 1);
}

// A client asks to take the log and goes without reading the answer: the lines it never got
// stay for the next take.
TEST(EmulatorFaults, ALogTakeThatNeverReachedItsClientLosesNoLine) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  ASSERT_EQ(emulator.Tool("fail-open --board 0 --code 0").status, 0);
  const std::vector<long> whole = Sequences(emulator.Tool("log").output);
  ASSERT_EQ(whole.size(), 2u);
  const int gone = kt410sim::Connect(emulator.socket(), 5000);
  ASSERT_GE(gone, 0);
  kt410sim::Header request = kt410sim::Request(kt410sim::Op::kAdminLog);
  request.words[0] = 1;  // take
  ASSERT_TRUE(kt410sim::Send(gone, request));
  // The service has answered into the socket by the time a later client is served.
  EXPECT_EQ(emulator.Tool("ping").status, 0);
  ::close(gone);
  const auto taken = emulator.Tool("log --take");
  EXPECT_EQ(taken.status, 0);
  EXPECT_EQ(Sequences(taken.output), whole);
  EXPECT_EQ(emulator.Tool("log").output, "");
}

TEST(EmulatorFaults, TheToolWaitsForAnAnswerOnlyAsLongAsItsLimit) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  // A signal that waits for the tool's answer, with no tool there to give it.
  const auto start = Clock::now();
  const auto waited = emulator.Tool("--timeout 500 signal --board 0 --image 1");
  EXPECT_EQ(waited.status, 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

// The emulator a test started must not outlive a test that crashes: ctest would wait for its
// time limit before reporting the crash.
TEST(EmulatorFaults, AnEmulatorDiesWithTheTestThatStartedIt) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {  // a test that starts its emulator, then crashes
    ::close(pipe_fds[0]);
    testing::Emulator emulator;
    pid_t service = -1;
    if (emulator.Start({"--boards", "0"}))
      service = emulator.pid();
    static_cast<void>(::write(pipe_fds[1], &service, sizeof service));
    std::abort();
  }
  ::close(pipe_fds[1]);
  pid_t service = -1;
  ASSERT_EQ(::read(pipe_fds[0], &service, sizeof service), static_cast<ssize_t>(sizeof service));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_GT(service, 0);
  // Gone, or a zombie left for a parent that does not reap: either way no longer running.
  const auto ended = [service] {
    std::ifstream stat("/proc/" + std::to_string(service) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  EXPECT_TRUE(testing::Eventually(ended, 300));
}

}  // namespace
}  // namespace lumora
