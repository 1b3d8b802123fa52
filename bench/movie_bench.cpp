// The stand-by pattern on a movie: one Step and one frame copy (the board write) per frame,
// through a 640 x 480, 30 s MPEG-4 AVI. Reported as frames per second and as a ratio to
// `ffmpeg -i FILE -f rawvideo -pix_fmt bgr24 -y /dev/null` (decode and convert every frame),
// timed in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sources/movie/ds_function.h"

namespace lumora {
namespace {

class SilentMessagePort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return DefaultAnswer(box.buttons);
  }
};

// Copies every frame it is given, as the board's image memory would.
class CopyingBoard final : public BoardImageWriter {
 public:
  std::int32_t WriteBMPImg(std::int32_t, std::optional<BoardImageRect>, const BitmapInfoHeader&,
                           std::span<const std::uint8_t> bits) override {
    memory_.resize(bits.size());
    std::memcpy(memory_.data(), bits.data(), bits.size());
    benchmark::DoNotOptimize(memory_.data());
    ++frames;
    return 0;
  }
  std::int64_t frames = 0;

 private:
  std::vector<std::uint8_t> memory_;
};

const std::filesystem::path& BenchMovie() {
  static const std::filesystem::path path = [] {
    std::filesystem::path movie =
        std::filesystem::temp_directory_path() / "lumora_bench_640x480_30s.avi";
    if (!std::filesystem::exists(movie)) {
      const std::string command =
          std::string(LUMORA_FFMPEG) +
          " -v error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=30"
          " -c:v mpeg4 -q:v 4 '" +
          movie.string() + ".part.avi' && mv '" + movie.string() + ".part.avi' '" + movie.string() +
          "'";
      if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "cannot generate %s\n", movie.c_str());
    }
    return movie;
  }();
  return path;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_MovieStepAndCopy(benchmark::State& state) {
  const std::filesystem::path& movie = BenchMovie();
  double ffmpeg_seconds = 0;
  double source_seconds = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::string command = std::string(LUMORA_FFMPEG) + " -v error -i '" + movie.string() +
                                "' -f rawvideo -pix_fmt bgr24 -y /dev/null";
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    ffmpeg_seconds += Seconds(std::chrono::steady_clock::now() - start);

    SilentMessagePort messages;
    CopyingBoard board;
    DSFunction source(messages, &board);
    const ParamInfo param = ParamInfo::Initial();
    start = std::chrono::steady_clock::now();
    source.Init();
    if (source.OpenFile(movie, {}) != 0) {
      state.SkipWithError("the movie does not open");
      return;
    }
    source.Pause();
    do {
      source.WriteFrameToBoard(1, param, CompressRange::kOff);
    } while (source.Step(1, 0) == 0);
    source_seconds += Seconds(std::chrono::steady_clock::now() - start);
    frames = board.frames;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double ffmpeg_fps = static_cast<double>(frames) * iterations / ffmpeg_seconds;
  const double source_fps = static_cast<double>(frames) * iterations / source_seconds;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["ffmpeg_fps"] = ffmpeg_fps;
  state.counters["source_fps"] = source_fps;
  state.counters["ratio_to_ffmpeg"] = source_fps / ffmpeg_fps;
}
BENCHMARK(BM_MovieStepAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumora

BENCHMARK_MAIN();
