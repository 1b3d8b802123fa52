// Decode time per 1920 x 1080 picture, each against a reference measured in the same run:
//   BMP (24 bits, bitmap route)   vs reading the file and copying its rows
//   JPEG, PNG (decoder route)     vs Qt's own QImage load of the same file
// The ratios are printed after the table, by wall time and by the thread's CPU time (which a
// busy machine disturbs less); targets: BMP <= 1.5, JPEG and PNG <= 1.2. With repetitions,
// the medians are compared.
//
// Big pictures (issue 15, item 5): the second and later decodes of a 4000 x 3000 24-bit BMP
// into one kept frame, against reading the same file into a kept buffer and copying it into
// another (read + copy), the two timed alternately in the same loop so that load drift moves
// both alike. Target: <= 1.3. Each repetition prints its ratio (bmp_big/reused_vs_read_copy,
// counter "ratio"); with --benchmark_repetitions=N the table shows min and median of them.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sources/common/bitmap_info_header.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "sources/pictures/image_decoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

constexpr int kBigWidth = 4000;
constexpr int kBigHeight = 3000;

struct Pictures {
  std::filesystem::path dir;
  std::filesystem::path bmp;
  std::filesystem::path jpeg;
  std::filesystem::path png;

  Pictures() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    // Smooth gradients with some texture: compresses like a photograph, not like a flat fill.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28);
        line[x] = qRgb((x * 255 / kWidth + noise) & 255, (y * 255 / kHeight + noise) & 255,
                       ((x + y) / 12 + noise) & 255);
      }
    }
    bmp = dir / "picture.bmp";
    jpeg = dir / "picture.jpg";
    png = dir / "picture.png";
    std::optional<lumora::FrameBitmap> frame = lumora::FrameBitmap::Create(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y) {
      const auto* src = reinterpret_cast<const std::uint8_t*>(image.constScanLine(y));
      std::uint8_t* dst = frame->RowFromTop(y).data();
      for (int x = 0; x < kWidth; ++x)
        std::memcpy(dst + 3 * x, src + 4 * x, 3);
    }
    const std::vector<std::uint8_t> file = lumora::WriteBitmapFile(*frame);
    std::FILE* f = std::fopen(bmp.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    QImageWriter(QString::fromStdString(jpeg.string()), "jpeg").write(image);
    QImageWriter(QString::fromStdString(png.string()), "png").write(image);

    big_bmp = dir / "big.bmp";
    std::optional<lumora::FrameBitmap> big = lumora::FrameBitmap::Create(kBigWidth, kBigHeight, 24);
    for (std::size_t i = 0; i < big->pixels.size(); ++i)
      big->pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    const std::vector<std::uint8_t> big_file = lumora::WriteBitmapFile(*big);
    std::FILE* g = std::fopen(big_bmp.c_str(), "wb");
    std::fwrite(big_file.data(), 1, big_file.size(), g);
    std::fclose(g);
  }
  std::filesystem::path big_bmp;
  ~Pictures() { std::filesystem::remove_all(dir); }
};

const Pictures& Files() {
  static const Pictures pictures;
  return pictures;
}

void BmpReference(benchmark::State& state) {
  const std::filesystem::path& path = Files().bmp;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    const std::size_t stride =
        static_cast<std::size_t>(lumora::BitmapInfoHeader::Stride(kWidth, 24));
    std::vector<std::uint8_t> rows(stride * kHeight);
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&rows[stride * static_cast<std::size_t>(y)],
                  &file[54 + stride * static_cast<std::size_t>(y)], stride);
    benchmark::DoNotOptimize(rows.data());
  }
}

void QtLoad(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    QImage image;
    benchmark::DoNotOptimize(image.load(QString::fromStdString(path.string())));
    benchmark::DoNotOptimize(image.constBits());
  }
}

void Decode(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    std::optional<lumora::FrameBitmap> frame = lumora::DecodeImageFile(path);
    if (!frame)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(frame);
  }
}

// Second and later decodes into a kept frame vs read + copy of the file into kept buffers,
// alternately in one loop; the ratio of the sums is the repetition's figure.
void BigBmpReusedVsReadCopy(benchmark::State& state) {
  const std::filesystem::path& path = Files().big_bmp;
  const std::size_t size = std::filesystem::file_size(path);
  std::vector<std::uint8_t> file(size);
  std::vector<std::uint8_t> copy(size);
  lumora::FrameBitmap frame;
  if (!lumora::DecodeImageFile(path, frame)) {  // the first decode claims the memory
    state.SkipWithError("decode failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration reference{};
  Clock::duration decode{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
    const auto t1 = Clock::now();
    if (!lumora::DecodeImageFile(path, frame))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(frame.pixels.data());
    const auto t2 = Clock::now();
    reference += t1 - t0;
    decode += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_copy_ms"] = std::chrono::duration<double, std::milli>(reference).count() / n;
  state.counters["decode_ms"] = std::chrono::duration<double, std::milli>(decode).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(decode).count() /
                            std::chrono::duration<double>(reference).count();
}

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (single || median) {
        real[run.run_name.function_name] = run.GetAdjustedRealTime();
        cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> real;
  std::map<std::string, double> cpu;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("bmp/reference_read_and_copy", BmpReference)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bmp/decode", Decode, Files().bmp)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg/reference_qimage_load", QtLoad, Files().jpeg)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg/decode", Decode, Files().jpeg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("png/reference_qimage_load", QtLoad, Files().png)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("png/decode", Decode, Files().png)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bmp_big/reused_vs_read_copy", BigBmpReusedVsReadCopy)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      });
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char* name;
    const char* decode;
    const char* reference;
    double target;
  } ratios[] = {{"bmp", "bmp/decode", "bmp/reference_read_and_copy", 1.5},
                {"jpeg", "jpeg/decode", "jpeg/reference_qimage_load", 1.2},
                {"png", "png/decode", "png/reference_qimage_load", 1.2}};
  std::printf("\n%-5s %12s %12s %7s %12s %12s %7s %7s\n", "file", "decode", "reference", "ratio",
              "decode cpu", "ref cpu", "ratio", "target");
  for (const auto& r : ratios) {
    if (!reporter.real.count(r.decode) || !reporter.real.count(r.reference))
      continue;
    const double decode = reporter.real[r.decode];
    const double reference = reporter.real[r.reference];
    const double decode_cpu = reporter.cpu[r.decode];
    const double reference_cpu = reporter.cpu[r.reference];
    std::printf("%-5s %9.3f ms %9.3f ms %7.2f %9.3f ms %9.3f ms %7.2f %7.2f\n", r.name, decode,
                reference, decode / reference, decode_cpu, reference_cpu,
                decode_cpu / reference_cpu, r.target);
  }
  benchmark::Shutdown();
  return 0;
}
