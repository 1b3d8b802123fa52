// WriteBMPImg of a 2048 x 2048 24-bit picture, reported as a ratio to a plain memcpy of the same
// bytes in the same run. Starts its own kt410-boardd on a private socket.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qm720mul.h"

extern char** environ;

namespace {

constexpr int kSide = 2048;
constexpr std::size_t kStride = kSide * 3;  // already a multiple of 4
constexpr std::size_t kBytes = kStride * kSide;

QMHANDLE g_device = 0;

std::vector<std::uint8_t> Header24() {
  std::vector<std::uint8_t> header(40, 0);
  const std::uint32_t size = 40, side = kSide;
  std::memcpy(&header[0], &size, 4);
  std::memcpy(&header[4], &side, 4);
  std::memcpy(&header[8], &side, 4);
  header[12] = 1;
  header[14] = 24;
  return header;
}

std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> bits(kBytes);
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));
  return bits;
}

void BM_Memcpy(benchmark::State& state) {
  const auto source = Picture();
  std::vector<std::uint8_t> target(kBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void WriteInto(benchmark::State& state, std::int32_t image_id) {
  const auto bits = Picture();
  const auto header = Header24();
  const std::int32_t rect[4] = {0, 0, kSide, kSide};
  for (auto _ : state) {
    if (WriteBMPImg(g_device, image_id, rect, bits.data(), header.data(), 0) != 0) {
      state.SkipWithError("WriteBMPImg failed");
      return;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// Image 3: plain mono (luminance); image 5: colour (R, G and B planes).
void BM_WriteBMPImg_Mono(benchmark::State& state) {
  WriteInto(state, 3);
}
void BM_WriteBMPImg_Colour(benchmark::State& state) {
  WriteInto(state, 5);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBMPImg_Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBMPImg_Colour)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto reference = seconds_.find("BM_Memcpy");
    if (reference == seconds_.end() || reference->second <= 0)
      return;
    for (const auto& [name, time] : seconds_)
      if (name != "BM_Memcpy")
        std::printf("%s / memcpy of the same %zu bytes: %.2f (target <= 3)\n", name.c_str(), kBytes,
                    time / reference->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/lumora2-board-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  if (directory == nullptr)
    return 1;
  const std::string socket = std::string(directory) + "/boardd.sock";
  setenv("LUMORA2_BOARD_SOCKET", socket.c_str(), 1);
  std::string args[] = {KT410_BOARDD_PATH, "--socket", socket, "--images",
                        "3:2048x2048:0,5:2048x2048:4"};
  char* daemon_argv[] = {args[0].data(), args[1].data(), args[2].data(),
                         args[3].data(), args[4].data(), nullptr};
  pid_t daemon = -1;
  if (posix_spawn(&daemon, daemon_argv[0], nullptr, nullptr, daemon_argv, environ) != 0)
    return 1;
  for (int i = 0; i < 500 && g_device == 0; ++i) {
    g_device = OpenIPDev(0, QM_OPEN_DEVICE);
    if (g_device == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int result = 1;
  if (g_device != 0) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    CloseIPDev(g_device);
    result = 0;
  } else {
    std::fprintf(stderr, "board_bench: the emulator did not start\n");
  }
  kill(daemon, SIGTERM);
  waitpid(daemon, nullptr, 0);
  rmdir(directory);
  return result;
}
