// The served rate: task signals raised through the emulator and answered by a running lumora2
// in stand-by on a folder of 640 x 480 24-bit pictures, against the in-process cost of the same
// work (decode the picture, WriteBMPImg, notify) for the same pictures, timed alternately in the
// same iterations. The subject runs in other processes, so every figure here is by wall time.
// Also the spread of the served latency: 99th percentile over median.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "board/board_session.h"
#include "protocol.h"
#include "ratio_report.h"
#include "sources/pictures/image_decoder.h"
#include "view/board_session_link.h"
#include "view/list_frame_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lumora::bench::Clock;
using lumora::bench::Seconds;

constexpr int kPictures = 200;
constexpr int kSignalsPerIteration = 20;

// The bench's own board session, for the in-process reference.
struct QuietHost final : lumora::BoardSessionHost {
  lumora::ParamInfo param = [] {
    lumora::ParamInfo p{};
    p.board = 0;
    return p;
  }();
  const lumora::ParamInfo& CurrentParamInfo() const override { return param; }
  lumora::WakeupMode CurrentWakeupMode() const override { return lumora::WakeupMode::kNone; }
  void SignalHostEvent() override {}
  void PostCloseRequest() override {}
};
struct QuietMessages final : lumora::MessagePort {
  lumora::MessageAnswer Show(const lumora::MessageBox& box) override {
    std::fprintf(stderr, "standby_bench: %s\n", box.text.c_str());
    return lumora::MessageAnswer::kOk;
  }
};
struct NoReconnect final : lumora::ReconnectWait {
  bool Run() override { return false; }
};
struct NoSink final : lumora::TaskSignalSink {
  void Post(lumora::TaskSignalEvent) override {}
};

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

class World {
 public:
  World() {
    dir_ = fs::temp_directory_path() / ("lumora-standby-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    pictures_ = dir_ / "pictures";
    fs::create_directories(pictures_);
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -frames:v " +
        std::to_string(kPictures) + " -pix_fmt bgr24 '" + pictures_.string() + "/%03d.bmp'";
    if (std::system(make.c_str()) != 0)
      std::fprintf(stderr, "standby_bench: ffmpeg could not make the pictures\n");
    for (const auto& entry : fs::directory_iterator(pictures_))
      files_.push_back(entry.path());
    std::sort(files_.begin(), files_.end());

    socket_ = (dir_ / "run" / "boardd.sock").string();
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("LUMORA2_BOARD_SOCKET", socket_.c_str(), 1);
    setenv("LUMORA2_MACHINE_SETTINGS", (dir_ / "machine.ini").c_str(), 1);
    setenv("LUMORA2_USER_SETTINGS", (dir_ / "user.ini").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Image 1: luminance with a UV plane; image 5: plain mono.
    daemon_ =
        Spawn({KT410_BOARDD_PATH, "--socket", socket_, "--images", "1:640x480:1,5:640x480:0"});
    for (int i = 0; i < 200 && connection_ < 0; ++i) {
      connection_ = kt410sim::Connect(socket_, 20000);
      if (connection_ < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    tool_ = Spawn({LUMORA2_PATH, "--non-interactive", "", pictures_.string()});
    // Serving once the first signal is answered.
    for (int i = 0; i < 100 && Raise(1) < 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    served_ = 1;
    if (session_.Open(false) != 0)
      std::fprintf(stderr, "standby_bench: the board did not open in this process\n");
  }
  ~World() {
    for (pid_t pid : {tool_, daemon_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // One task signal for `image`, waited for; its latency in seconds, -1 when unanswered.
  double Raise(std::int32_t image) {
    kt410sim::Header request = kt410sim::Request(kt410sim::Op::kAdminSignal);
    request.words[0] = 0;
    request.words[1] = image;
    request.words[2] = 0;
    request.words[3] = 1;
    const auto start = Clock::now();
    const auto reply = kt410sim::Call(connection_, request);
    const double latency = Seconds(Clock::now() - start);
    if (!reply || reply->header.status != 0 || reply->header.words[1] != 0)
      return -1;
    return latency;
  }
  // What lumora2 does for one signal, here: decode the picture it serves, write it, notify.
  bool InProcess(std::int32_t image) {
    const auto frame = lumora::DecodeImageFile(files_[static_cast<std::size_t>(next_)]);
    next_ = (next_ + 1) % static_cast<int>(files_.size());
    return frame && lumora::WriteListFrame(link_, *frame, image) == 0;
  }

 private:
  fs::path dir_, pictures_;
  std::vector<fs::path> files_;
  std::string socket_;
  pid_t daemon_ = -1, tool_ = -1;
  int connection_ = -1;
  int served_ = 0;
  int next_ = 0;
  QuietHost host_;
  QuietMessages messages_;
  NoReconnect no_reconnect_;
  NoSink sink_;
  lumora::BoardSession session_{host_, messages_, no_reconnect_};
  lumora::BoardSessionLink link_{session_, sink_};
};

World& TheWorld() {
  static World world;
  return world;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void Served(benchmark::State& state, std::int32_t image) {
  World& world = TheWorld();
  lumora::bench::Alternation alternation;
  std::vector<double> latencies;
  bool failed = false;
  for (auto _ : state) {
    const double before = alternation.total(0).wall;
    alternation.Run({[&] {
                       for (int i = 0; i < kSignalsPerIteration; ++i) {
                         const double latency = world.Raise(image);
                         failed = failed || latency < 0;
                         latencies.push_back(latency);
                       }
                     },
                     [&] {
                       for (int i = 0; i < kSignalsPerIteration; ++i)
                         failed = failed || !world.InProcess(image);
                     }});
    state.SetIterationTime(alternation.total(0).wall - before);
  }
  if (failed)
    state.SkipWithError("a signal went unanswered or a write failed");
  // Rates: served signals a second over in-process pictures a second.
  const auto served = alternation.total(0);
  const auto in_process = alternation.total(1);
  state.counters["rate_ratio"] = served.wall > 0 ? in_process.wall / served.wall : 0;
  state.counters["fastest_rate_ratio"] =
      served.fastest_wall > 0 ? in_process.fastest_wall / served.fastest_wall : 0;
  const double median = Percentile(latencies, 0.5);
  state.counters["p99_over_median"] = median > 0 ? Percentile(latencies, 0.99) / median : 0;
  state.counters["median_ms"] = median * 1e3;
  state.counters["p99_ms"] = Percentile(latencies, 0.99) * 1e3;
  state.counters["served_per_s"] =
      served.wall > 0 ? static_cast<double>(latencies.size()) / served.wall : 0;
}

// --- The journal's cost: the same signals served by two lumora2 on two boards of one emulator,
// one writing the served-picture journal and one not, alternated in the same iterations.
class JournalWorld {
 public:
  JournalWorld() {
    dir_ = fs::temp_directory_path() / ("lumora-journal-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path pictures = dir_ / "pictures";
    fs::create_directories(pictures);
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -frames:v " +
        std::to_string(kPictures) + " -pix_fmt bgr24 '" + pictures.string() + "/%03d.bmp'";
    if (std::system(make.c_str()) != 0)
      std::fprintf(stderr, "standby_bench: ffmpeg could not make the pictures\n");
    const std::string socket = (dir_ / "run" / "boardd.sock").string();
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("LUMORA2_BOARD_SOCKET", socket.c_str(), 1);
    setenv("LUMORA2_MACHINE_SETTINGS", (dir_ / "machine.ini").c_str(), 1);
    setenv("LUMORA2_USER_SETTINGS", (dir_ / "user.ini").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    daemon_ = Spawn(
        {KT410_BOARDD_PATH, "--socket", socket, "--boards", "0,1", "--images", "1:640x480:1"});
    for (int i = 0; i < 200 && connection_ < 0; ++i) {
      connection_ = kt410sim::Connect(socket, 20000);
      if (connection_ < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The unit form: board 0 without a journal, board 1 with one.
    without_ = Spawn({LUMORA2_PATH, "--non-interactive", "0", pictures.string()});
    setenv("LUMORA2_JOURNAL", (dir_ / "served.jsonl").c_str(), 1);
    with_ = Spawn({LUMORA2_PATH, "--non-interactive", "1", pictures.string()});
    unsetenv("LUMORA2_JOURNAL");
    for (const std::int32_t board : {0, 1})
      for (int i = 0; i < 100 && Raise(board) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~JournalWorld() {
    for (pid_t pid : {without_, with_, daemon_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // One task signal for image 1 of `board`, waited for; false when unanswered.
  double Raise(std::int32_t board) {
    kt410sim::Header request = kt410sim::Request(kt410sim::Op::kAdminSignal);
    request.words[0] = board;
    request.words[1] = 1;
    request.words[2] = 0;
    request.words[3] = 1;
    const auto start = Clock::now();
    const auto reply = kt410sim::Call(connection_, request);
    if (!reply || reply->header.status != 0 || reply->header.words[1] != 0)
      return -1;
    return Seconds(Clock::now() - start);
  }
  std::uintmax_t journal_bytes() const {
    std::error_code ignored;
    return fs::file_size(dir_ / "served.jsonl", ignored);
  }

 private:
  fs::path dir_;
  pid_t daemon_ = -1, without_ = -1, with_ = -1;
  int connection_ = -1;
};

void ServedWithJournal(benchmark::State& state) {
  static JournalWorld instance;
  JournalWorld& world = instance;
  lumora::bench::Alternation alternation;
  bool failed = false;
  auto serve = [&](std::int32_t board) {
    return [&world, &failed, board] {
      for (int i = 0; i < kSignalsPerIteration; ++i)
        failed = world.Raise(board) < 0 || failed;
    };
  };
  for (auto _ : state) {
    const double before = alternation.total(0).wall;
    alternation.Run({serve(1), serve(0)});
    state.SetIterationTime(alternation.total(0).wall - before);
  }
  if (failed || world.journal_bytes() == 0)
    state.SkipWithError("a signal went unanswered or nothing was journalled");
  // The rate with the journal over the rate without it.
  const auto with = alternation.total(0);
  const auto without = alternation.total(1);
  state.counters["journal_rate_ratio"] = with.wall > 0 ? without.wall / with.wall : 0;
  state.counters["fastest_journal_rate_ratio"] =
      with.fastest_wall > 0 ? without.fastest_wall / with.fastest_wall : 0;
}
// --- end of the journal's cost

// Keeps min and median over the repetitions of every counter, for the table at the end.
class Table : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Aggregate)
        continue;
      for (const auto& [counter, value] : run.counters) {
        auto& v = values_[{run.run_name.function_name, counter}];
        if (run.aggregate_name == "min")
          v.first = value.value;
        else if (run.aggregate_name == "median")
          v.second = value.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns the number of targets missed (judged on the medians).
  int Print() const {
    int missed = 0;
    std::printf("\n| figure | min | median | target |\n|---|---:|---:|---|\n");
    for (const auto& [key, v] : values_) {
      std::string target = "-";
      if (key.second == "rate_ratio") {
        const bool met = v.second >= 0.8;
        missed += met ? 0 : 1;
        target = std::string(">= 0.80 ") + (met ? "met" : "MISSED");
      } else if (key.second == "journal_rate_ratio") {
        const bool met = v.second >= 0.95;
        missed += met ? 0 : 1;
        target = std::string(">= 0.95 ") + (met ? "met" : "MISSED");
      } else if (key.second == "p99_over_median") {
        const bool met = v.second <= 3.0;
        missed += met ? 0 : 1;
        target = std::string("<= 3.00 ") + (met ? "met" : "MISSED");
      }
      std::printf("| %s (%s) | %.2f | %.2f | %s |\n", key.first.c_str(), key.second.c_str(),
                  v.first, v.second, target.c_str());
    }
    return missed;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::pair<double, double>> values_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [name, image] : {std::pair<const char*, int>{"served/folder640x480/kind1", 1},
                                    {"served/folder640x480/kind0", 5}})
    lumora::bench::Register(name, Served, image)->Iterations(10)->Unit(benchmark::kMillisecond);
  lumora::bench::Register("served/folder640x480/journal", ServedWithJournal)
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  lumora::bench::Arguments arguments(argc, argv);
  benchmark::Initialize(&arguments.argc(), arguments.argv());
  Table table;
  benchmark::RunSpecifiedBenchmarks(&table);
  const int missed = table.Print();
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
