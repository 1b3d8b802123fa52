// The list picture's scaling: a 1920 x 1080 24-bit picture (rows bottom-up, as the sources make
// it) into the 1280 x 757 the view gives it in a 1280 x 800 window. Subject: FrameScaler, the
// view's scaler (libswscale's area filter, bottom-up BGR24 into the view's RGB32 in one pass).
// References, timed alternately in the same iterations: Qt's smooth scaling (the rows wrapped as
// they are stored, scaled, turned upright) and the hand-written area stretch the view had
// before. By the process's CPU time: Qt spreads its scaling over its thread pool. A ratio below
// 1 means the subject is the cheaper.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ratio_report.h"
#include "view/qt/frame_image.h"

namespace {

using lumora::FrameBitmap;
using lumora::bench::Alternation;
using lumora::bench::CpuClock;
using lumora::bench::RatioTable;

constexpr int kSourceWidth = 1920, kSourceHeight = 1080;
constexpr int kTargetWidth = 1280, kTargetHeight = 757;

// The view's stretch before: each target pixel the overlap-weighted average of the source pixels
// it covers, summed across each source row once, in float, one pixel at a time (24 bits only).
void HandWrittenStretch(const FrameBitmap& frame, QImage& target) {
  const int sw = frame.width, sh = frame.height;
  const int tw = target.width(), th = target.height();
  struct Span {
    int first = 0;
    std::vector<float> weights;
  };
  std::vector<Span> spans(static_cast<std::size_t>(tw));
  for (int tx = 0; tx < tw; ++tx) {
    const double x0 = static_cast<double>(tx) * sw / tw;
    const double x1 = static_cast<double>(tx + 1) * sw / tw;
    Span& span = spans[static_cast<std::size_t>(tx)];
    span.first = static_cast<int>(x0);
    for (int sx = span.first; sx < sw && sx < x1; ++sx)
      span.weights.push_back(
          static_cast<float>(std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)));
  }
  const std::size_t values = static_cast<std::size_t>(tw) * 3;
  std::vector<float> row(values), sums(values);
  int row_of = -1;
  const auto sum_across = [&](int sy) {
    if (sy == row_of)
      return;
    const std::uint8_t* in = frame.RowFromTop(sy).data();
    float* out = row.data();
    for (const Span& span : spans) {
      float r = 0, g = 0, b = 0;
      const std::uint8_t* pixel = in + static_cast<std::size_t>(span.first) * 3;
      for (const float w : span.weights) {
        b += w * pixel[0];
        g += w * pixel[1];
        r += w * pixel[2];
        pixel += 3;
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out += 3;
    }
    row_of = sy;
  };
  const auto area =
      static_cast<float>((static_cast<double>(sw) / tw) * (static_cast<double>(sh) / th));
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    const double y0 = static_cast<double>(ty) * sh / th;
    const double y1 = static_cast<double>(ty + 1) * sh / th;
    for (int sy = static_cast<int>(y0); sy < sh && sy < y1; ++sy) {
      const auto wy = static_cast<float>(std::min<double>(sy + 1, y1) - std::max<double>(sy, y0));
      sum_across(sy);
      for (std::size_t i = 0; i < values; ++i)
        sums[i] += wy * row[i];
    }
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(ty));
    const auto channel = [area](float v) {
      return std::clamp(static_cast<int>(v / area + 0.5f), 0, 255);
    };
    for (int tx = 0; tx < tw; ++tx) {
      const float* sum = &sums[static_cast<std::size_t>(tx) * 3];
      out[tx] = qRgb(channel(sum[0]), channel(sum[1]), channel(sum[2]));
    }
  }
}

FrameBitmap Picture() {
  FrameBitmap frame = *FrameBitmap::Create(kSourceWidth, kSourceHeight, 24);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 5000);
  return frame;
}

void Scale(benchmark::State& state) {
  const FrameBitmap frame = Picture();
  const QSize size(kTargetWidth, kTargetHeight);
  lumora::FrameScaler scaler;
  QImage smooth, hand_written(size, QImage::Format_RGB32);
  Alternation timing(CpuClock::kProcess);
  for (auto _ : state) {
    const double seconds =
        timing.Run({[&] {
                      scaler.Stretch(frame, size);
                      benchmark::DoNotOptimize(scaler.image().constBits());
                    },
                    [&] {
                      const QImage stored(frame.pixels.data(), frame.width, frame.height,
                                          frame.stride, QImage::Format_BGR888);
                      smooth = stored.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_RGB32)
                                   .mirrored(false, true);
                      benchmark::DoNotOptimize(smooth.constBits());
                    },
                    [&] {
                      HandWrittenStretch(frame, hand_written);
                      benchmark::DoNotOptimize(hand_written.constBits());
                    }});
    state.SetIterationTime(seconds);
  }
  timing.Report(state, "ratio_qt_smooth", 1);
  timing.Report(state, "ratio_hand_written", 2);
}

}  // namespace

int main(int argc, char** argv) {
  RatioTable table;
  const std::string name = "scale/1920x1080_to_1280x757/24bit";
  lumora::bench::Register(name, Scale)->Iterations(20)->Unit(benchmark::kMillisecond);
  table.Describe(name, "ratio_qt_smooth", {"Qt's smooth scaling (QImage::scaled)", 1.0});
  table.Describe(name, "ratio_hand_written", {"the hand-written area stretch (before)", 1.0});
  lumora::bench::Arguments arguments(argc, argv);
  benchmark::Initialize(&arguments.argc(), arguments.argv());
  benchmark::RunSpecifiedBenchmarks(&table);
  const int missed = table.PrintTable();
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
