#pragma once
// Starts the real kt410-boardd on a socket of its own in a fresh temporary folder and runs
// kt410-board against it. The service dies with the test. The board libraries find the socket
// through LUMORA2_BOARD_SOCKET, which the constructor sets, so programs started after it reach this
// emulator.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tied_child.h"

namespace lumora::testing {

class Emulator {
 public:
  Emulator() : folder_("lumora2-board-test") {
    directory_ = folder_.path().string();
    socket_ = directory_ + "/boardd.sock";
    setenv("LUMORA2_BOARD_SOCKET", socket_.c_str(), 1);
  }
  ~Emulator() { Stop(); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Starts the service and returns once it answers (false if it never does). With
  // `descriptor_limit` above 0 the service runs with at most that many descriptors.
  bool Start(std::vector<std::string> arguments = {}, int descriptor_limit = 0) {
    std::vector<std::string> args = {KT410_BOARDD_PATH, "--socket", socket_};
    args.insert(args.end(), arguments.begin(), arguments.end());
    if (descriptor_limit > 0)
      args.insert(args.begin(),
                  {"/usr/bin/prlimit", "--nofile=" + std::to_string(descriptor_limit)});
    pid_ = SpawnTiedChild(std::move(args));
    if (pid_ < 0)
      return false;
    // Readiness, not speed: poll until the service answers, within a generous safety limit.
    for (int i = 0; i < 1000; ++i) {
      if (Tool("ping").status == 0)
        return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // SIGKILL: the board vanishes without any goodbye.
  void Kill() { End(SIGKILL); }
  void Stop() { End(SIGTERM); }

  struct Result {
    int status = -1;
    std::string output;
  };
  // Runs kt410-board with `arguments` (shell words) and collects its standard output.
  Result Tool(const std::string& arguments) const {
    const std::string command =
        std::string(KT410_BOARD_PATH) + " --socket '" + socket_ + "' " + arguments + " 2>/dev/null";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
      return result;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  // The log lines that contain `needle`, in order, without their sequence numbers.
  std::vector<std::string> LogLines(const std::string& needle) const {
    std::vector<std::string> lines;
    const std::string log = Tool("log").output;
    std::size_t start = 0;
    while (start < log.size()) {
      std::size_t end = log.find('\n', start);
      if (end == std::string::npos)
        end = log.size();
      std::string line = log.substr(start, end - start);
      if (const auto space = line.find(' '); space != std::string::npos)
        line = line.substr(space + 1);
      if (line.find(needle) != std::string::npos)
        lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  // The grey of the first pixel of image `image` of `board`, dumped as a bitmap into the
  // emulator's folder; -1 when it cannot be read.
  int DumpedGrey(int board, int image) const {
    const std::string out =
        directory_ + "/dump-" + std::to_string(board) + "-" + std::to_string(image) + ".bmp";
    if (Tool("dump --board " + std::to_string(board) + " --image " + std::to_string(image) + " '" +
             out + "'")
            .status != 0)
      return -1;
    std::ifstream in(out, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    if (bytes.size() < 54)
      return -1;
    std::uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 10, 4);
    return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : -1;
  }

  const std::string& directory() const { return directory_; }
  pid_t pid() const { return pid_; }
  const std::string& socket() const { return socket_; }

 private:
  void End(int signal_number) {
    if (pid_ <= 0)
      return;
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  TempDir folder_;
  std::string directory_;
  std::string socket_;
  pid_t pid_ = -1;
};

// A background kt410-board run whose output is read after the test has done its part.
class BackgroundTool {
 public:
  BackgroundTool(const Emulator& emulator, const std::string& arguments) {
    const std::string command = std::string(KT410_BOARD_PATH) + " --socket '" + emulator.socket() +
                                "' " + arguments + " 2>/dev/null";
    pipe_ = popen(command.c_str(), "r");
  }
  ~BackgroundTool() { Finish(); }
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  std::string Finish() {
    if (pipe_ != nullptr) {
      char buffer[4096];
      std::size_t n;
      while ((n = fread(buffer, 1, sizeof(buffer), pipe_)) > 0)
        output_.append(buffer, n);
      pclose(pipe_);
      pipe_ = nullptr;
    }
    return output_;
  }

 private:
  FILE* pipe_ = nullptr;
  std::string output_;
};

}  // namespace lumora::testing
