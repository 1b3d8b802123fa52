#pragma once
// Runs a piece of a test in a child process with a time limit, so that a regression that blocks
// (a read of a named pipe) or reads without end (/dev/zero) fails the test instead of hanging
// the suite. The child's exit status is the body's result; a child past its limit is killed.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace lumora::testing {

struct ChildOutcome {
  bool finished = false;    // ended by itself within the limit
  int exit_code = -1;       // the body's result when finished
  long peak_growth_kb = 0;  // how much the child's peak resident memory grew over the body
};

// Forks; the child runs `body` and exits with its result (0..125). Call only from a test whose
// process has no other threads that the body relies on.
inline ChildOutcome RunInChild(const std::function<int()>& body,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  int report[2];
  if (::pipe(report) != 0)
    return {};
  const pid_t pid = ::fork();
  if (pid < 0)
    return {};
  if (pid == 0) {
    ::close(report[0]);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const int result = body();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const long growth = after.ru_maxrss - before.ru_maxrss;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &growth, sizeof growth);
    ::_exit(result);
  }
  ::close(report[1]);
  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid)
      break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(report[0]);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  long growth = 0;
  if (::read(report[0], &growth, sizeof growth) == sizeof growth)
    outcome.peak_growth_kb = growth;
  ::close(report[0]);
  outcome.finished = WIFEXITED(status);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace lumora::testing
