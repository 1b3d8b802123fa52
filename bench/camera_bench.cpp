// Taking one 1920 x 1080 camera frame: the device's bytes converted to what the grabber delivers
// (RGB24 bottom-up or YUY2) and copied out as a board write or capture file copies them. Each
// case also times a memcpy of the device's frame bytes in the same iterations and reports
// ratio_to_memcpy = conversion time / memcpy time, so figures compare across machines.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/virtual_camera.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;

// One frame of the virtual camera in `format`, as its device delivers it.
std::vector<std::uint8_t> CaptureOneFrame(const CameraFormat& format,
                                          std::int32_t& bytes_per_line) {
  const VirtualCameraSpec spec = StandardVirtualCamera(1);
  std::unique_ptr<CameraDevice> device = OpenVirtualCamera(spec);
  std::vector<std::uint8_t> bytes;
  if (device->SetFormat(format) != 0 || device->StartStreaming() != 0)
    return bytes;
  while (bytes.empty()) {
    device->NextFrame(std::chrono::milliseconds(100), [&](const RawFrameView& frame) {
      bytes.assign(frame.bytes.begin(), frame.bytes.end());
      bytes_per_line = frame.bytes_per_line;
    });
  }
  device->StopStreaming();
  return bytes;
}

void TakeFrame(benchmark::State& state, std::uint32_t fourcc, int video_sub_type) {
  const CameraFormat format{1920, 1080, SubtypeFromPixelFormat(fourcc), fourcc};
  std::int32_t bytes_per_line = 0;
  std::vector<std::uint8_t> raw = CaptureOneFrame(format, bytes_per_line);
  const std::size_t raw_size = raw.size();
  raw.resize(raw_size + kScalerPadding);
  std::unique_ptr<CameraFrameConverter> converter;
  if (raw.empty() ||
      CameraFrameConverter::Create(format, GrabberVideoSubtype(video_sub_type), converter) != 0) {
    state.SkipWithError("no frame");
    return;
  }
  std::vector<std::uint8_t> converted(converter->output_size() + kScalerPadding);
  std::vector<std::uint8_t> taken(converter->output_size());
  // The reference: the device's frame as an uncompressed YUY2 frame of this size.
  const std::size_t reference_size = 1920u * 1080u * 2u;
  std::vector<std::uint8_t> reference_source(reference_size, 1);
  std::vector<std::uint8_t> reference_target(reference_size);

  double convert_seconds = 0;
  double memcpy_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    converter->Convert(RawFrameView{format, {raw.data(), raw_size}, bytes_per_line, kScalerPadding},
                       converted);
    std::memcpy(taken.data(), converted.data(), taken.size());
    benchmark::DoNotOptimize(taken.data());
    const auto t1 = Clock::now();
    std::memcpy(reference_target.data(), reference_source.data(), reference_size);
    benchmark::DoNotOptimize(reference_target.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    convert_seconds += seconds;
    memcpy_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(seconds);
  }
  state.counters["ratio_to_memcpy"] = memcpy_seconds > 0 ? convert_seconds / memcpy_seconds : 0;
  state.counters["frame_bytes"] = static_cast<double>(raw_size);
}

void BM_TakeFrame_Yuy2Camera_ToRgb24(benchmark::State& state) {
  TakeFrame(state, FourCc('Y', 'U', 'Y', 'V'), 0);
}
void BM_TakeFrame_Yuy2Camera_ToYuy2(benchmark::State& state) {
  TakeFrame(state, FourCc('Y', 'U', 'Y', 'V'), 1);
}
void BM_TakeFrame_MjpgCamera_ToRgb24(benchmark::State& state) {
  TakeFrame(state, FourCc('M', 'J', 'P', 'G'), 0);
}
void BM_TakeFrame_MjpgCamera_ToYuy2(benchmark::State& state) {
  TakeFrame(state, FourCc('M', 'J', 'P', 'G'), 1);
}

BENCHMARK(BM_TakeFrame_Yuy2Camera_ToRgb24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeFrame_Yuy2Camera_ToYuy2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeFrame_MjpgCamera_ToRgb24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeFrame_MjpgCamera_ToYuy2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora

BENCHMARK_MAIN();
