#pragma once
// Starts a program as a child that dies with the test process: the kernel sends it SIGKILL
// when the test ends by any road (a crash, an abort, ctest's kill), so that a crashed test
// shows as a crash at once and leaves no emulator or tool running behind it.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace lumora::testing {

// Where the child's standard streams go; an empty path leaves the stream as the test's.
struct ChildStreams {
  std::string input;
  std::string output;
  std::string error;
};

// The child's process id, or -1 when it could not be forked. A program that cannot be run
// ends the child with status 127. Call from the thread that lives as long as the test (the
// death signal follows the thread that forked).
inline pid_t SpawnTiedChild(std::vector<std::string> arguments, const ChildStreams& streams = {}) {
  std::vector<char*> argv;
  for (std::string& a : arguments)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0)
    return pid;
  // Only async-signal-safe calls from here on: the test may run threads of its own.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent)
    ::_exit(127);  // the test died before the signal was set up
  const auto redirect = [](const std::string& path, int target, int flags) {
    if (path.empty())
      return;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
      ::_exit(127);
    ::dup2(fd, target);
    ::close(fd);
  };
  redirect(streams.input, STDIN_FILENO, O_RDONLY);
  redirect(streams.output, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  redirect(streams.error, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  ::execve(argv[0], argv.data(), environ);
  ::_exit(127);
}

}  // namespace lumora::testing
