#pragma once
// A child process for end-to-end tests: standard input from a given text, standard error
// collected in a file, waited for without a time limit or polled for readiness; it dies with
// the test.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tied_child.h"

namespace lumora::testing {

// Polls `ready` every 10 ms until it holds; false only after `tries` polls (by default a
// generous safety limit: readiness, not speed).
inline bool Eventually(const std::function<bool()>& ready, int tries = 3000) {
  for (int i = 0; i < tries; ++i) {
    if (ready())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class Process {
 public:
  Process(const std::filesystem::path& directory, std::vector<std::string> arguments,
          const std::string& input = "") {
    static int counter = 0;
    const std::string stem = (directory / ("process" + std::to_string(++counter))).string();
    stderr_path_ = stem + ".err";
    stdout_path_ = stem + ".out";
    const std::string input_path = stem + ".in";
    std::ofstream(input_path) << input;
    pid_ = SpawnTiedChild(std::move(arguments), {input_path, stdout_path_, stderr_path_});
  }
  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0)
      return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return false;
    }
    return true;
  }
  // The exit status (128 + signal when killed).
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
  }
  void Kill(int signal_number) {
    if (pid_ > 0)
      ::kill(pid_, signal_number);
  }
  std::string Stderr() const { return Read(stderr_path_); }
  std::string Stdout() const { return Read(stdout_path_); }
  // The lines of standard error that start with `prefix`.
  std::vector<std::string> StderrLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::istringstream in(Stderr());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    }
    return lines;
  }

 private:
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  pid_t pid_ = -1;
  int status_ = -1;
  std::string stderr_path_;
  std::string stdout_path_;
};

}  // namespace lumora::testing
