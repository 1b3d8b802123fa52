// WriteBMPImg into the board emulator's images of kind 0 (plain mono), 1 (luminance with a UV
// plane) and 4 (colour: R, G and B planes), at 640 x 480 and 2048 x 2048, from 8-bit (grey
// colour table), 24-bit and YUY2 pictures. Each write is timed alternately with a memcpy of the
// same number of picture bytes (between two private buffers) in the same iterations; the figure
// is write time / memcpy time, by the thread's CPU time (all the work of both runs on it) and by
// wall time (see ratio_report.h). Starts its own kt410-boardd on a private socket.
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
#include <string>
#include <thread>
#include <vector>

#include "qm720mul.h"
#include "ratio_report.h"

extern char** environ;

namespace {

using lumora::bench::Alternation;
using lumora::bench::RatioTable;

constexpr std::uint32_t kFourCcYuy2 = 0x32595559;
QMHANDLE g_device = 0;

struct Size {
  int width, height;
  int image_base;  // image ids: base + kind (kinds 0, 1, 4 at base, base + 1, base + 4)
};
constexpr Size kSizes[] = {{640, 480, 10}, {2048, 2048, 20}};

enum class Depth { k8, k24, kYuy2 };

struct Picture {
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> bits;
};

Picture MakePicture(int width, int height, Depth depth) {
  Picture p;
  const int bit_count = depth == Depth::k8 ? 8 : depth == Depth::k24 ? 24 : 16;
  const std::size_t stride = depth == Depth::kYuy2
                                 ? static_cast<std::size_t>((width + 1) / 2) * 4
                                 : static_cast<std::size_t>((width * bit_count + 31) / 32) * 4;
  const int colours = depth == Depth::k8 ? 256 : 0;
  p.header.assign(40 + 4 * static_cast<std::size_t>(colours), 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&p.header[at], &v, 4); };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  p.header[12] = 1;
  p.header[14] = static_cast<std::uint8_t>(bit_count);
  put32(16, depth == Depth::kYuy2 ? kFourCcYuy2 : 0);
  put32(20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)));
  for (int i = 0; i < colours; ++i)  // grey colour table, as grey pictures have
    for (int c = 0; c < 3; ++c)
      p.header[40 + 4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>(i);
  p.bits.resize(stride * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < p.bits.size(); ++i)
    p.bits[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));
  return p;
}

void WriteAgainstMemcpy(benchmark::State& state, std::int32_t image_id, Size size, Depth depth) {
  const Picture picture = MakePicture(size.width, size.height, depth);
  const std::vector<std::uint8_t> reference_source = picture.bits;
  std::vector<std::uint8_t> reference_target(picture.bits.size());
  const std::int32_t rect[4] = {0, 0, size.width, size.height};
  Alternation timing;
  bool failed = false;
  for (auto _ : state) {
    const double seconds = timing.Run(
        {[&] {
           failed = failed || WriteBMPImg(g_device, image_id, rect, picture.bits.data(),
                                          picture.header.data(), 0) != 0;
           benchmark::ClobberMemory();
         },
         [&] {
           std::memcpy(reference_target.data(), reference_source.data(), reference_source.size());
           benchmark::DoNotOptimize(reference_target.data());
           benchmark::ClobberMemory();
         }});
    state.SetIterationTime(seconds);
  }
  if (failed) {
    state.SkipWithError("WriteBMPImg failed");
    return;
  }
  timing.Report(state, "ratio");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(picture.bits.size()));
}

const char* DepthName(Depth depth) {
  return depth == Depth::k8 ? "8bit" : depth == Depth::k24 ? "24bit" : "yuy2";
}

// The targets: 24-bit and YUY2 into kind 1 <= 3 x memcpy, 24-bit into plain mono <= 2 x (issue
// 15); at 640 x 480, where the cost of each call weighs most, <= 2 x and <= 1.5 x (issue 21).
double TargetOf(int kind, Depth depth, const Size& size) {
  const bool small = size.width * size.height <= 640 * 480;
  if (kind == 1 && depth != Depth::k8)
    return small ? 2.0 : 3.0;
  if (kind == 0 && depth == Depth::k24)
    return small ? 1.5 : 2.0;
  return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/lumora2-board-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  if (directory == nullptr)
    return 1;
  const std::string socket = std::string(directory) + "/boardd.sock";
  setenv("LUMORA2_BOARD_SOCKET", socket.c_str(), 1);
  std::string images;
  for (const Size& size : kSizes)
    for (int kind : {0, 1, 4})
      images += (images.empty() ? "" : ",") + std::to_string(size.image_base + kind) + ":" +
                std::to_string(size.width) + "x" + std::to_string(size.height) + ":" +
                std::to_string(kind);
  std::string args[] = {KT410_BOARDD_PATH, "--socket", socket, "--images", images};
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
    RatioTable table;
    for (const Size& size : kSizes)
      for (int kind : {0, 1, 4})
        for (Depth depth : {Depth::k8, Depth::k24, Depth::kYuy2}) {
          const std::string name = "write/kind" + std::to_string(kind) + "/" +
                                   std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   "/" + DepthName(depth);
          lumora::bench::Register(name, WriteAgainstMemcpy, size.image_base + kind, size, depth)
              ->Unit(benchmark::kMillisecond);
          table.Describe(name, "ratio",
                         {"memcpy of the picture's bytes", TargetOf(kind, depth, size)});
        }
    lumora::bench::Arguments arguments(argc, argv);
    benchmark::Initialize(&arguments.argc(), arguments.argv());
    benchmark::RunSpecifiedBenchmarks(&table);
    table.PrintTable();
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
