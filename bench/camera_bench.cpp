// Taking one 1920 x 1080 camera frame: the device's bytes converted to what the grabber delivers
// (RGB24 bottom-up or YUY2) and copied out as a board write or capture file copies them. Each
// case also times a memcpy of the device's frame bytes in the same iterations and reports
// ratio_to_memcpy = conversion time / memcpy time, so figures compare across machines.
//
// GenICam against V4L2 (genicam/...): from a frame's arrival (the device hands it to the source)
// to the end of its board write (converted to RGB24 into the grabber's frame, then written into
// board memory held in this process), a Mono8 frame of Aravis's in-process fake camera against
// a YUY2 frame of the virtual V4L2 camera, alternately in the same iterations; the ratio is
// GenICam / V4L2 by the thread's CPU time (target <= 1.2). Extra figures without a target: the
// fake camera's BayerRG8 and RGB8 frames against the same reference.
//
// Memory (genicam/rss): lumora's camera source on Aravis's simulated GigE Vision camera
// (arv-fake-gv-camera-0.8 on 127.0.0.1) serves 10,000 board writes, one a millisecond, while the
// camera streams; the ratio is the resident memory after them over the resident memory after the
// first 1,000 (target <= 1.02). Skipped, with the reason, where the simulated camera cannot run.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "ratio_report.h"
#include "sources/camera/aravis_camera.h"
#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/ds_function_cam.h"
#include "sources/camera/virtual_camera.h"

extern char** environ;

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

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Board memory in this process: a write copies the frame's bytes into it.
class MemoryBoard final : public BoardImageWriter {
 public:
  std::int32_t WriteBMPImg(std::int32_t, std::optional<BoardImageRect>, const BitmapInfoHeader&,
                           std::span<const std::uint8_t> /*colours*/,
                           std::span<const std::uint8_t> bits) override {
    memory_.resize(bits.size());
    std::memcpy(memory_.data(), bits.data(), bits.size());
    benchmark::DoNotOptimize(memory_.data());
    return 0;
  }

 private:
  std::vector<std::uint8_t> memory_;
};

// One device streaming, and what the source does with each frame it hands on.
struct FramePath {
  std::unique_ptr<CameraDevice> device;
  std::unique_ptr<CameraFrameConverter> converter;
  std::vector<std::uint8_t> sample;  // the grabber's frame
  MemoryBoard board;
  bench::Times spent;

  bool Start(std::unique_ptr<CameraDevice> opened, const CameraFormat& format) {
    device = std::move(opened);
    if (!device || device->SetFormat(format) != 0 ||
        CameraFrameConverter::Create(format, GrabberVideoSubtype(0), converter) != 0 ||
        device->StartStreaming() != 0)
      return false;
    sample.resize(converter->output_size() + kScalerPadding);
    return true;
  }
  // Waits for the next frame and times its way from arrival to the end of its board write.
  bool Serve() {
    bool served = false;
    const int result = device->NextFrame(std::chrono::seconds(2), [&](const RawFrameView& frame) {
      const double cpu_start = ThreadCpuSeconds();
      const auto wall_start = bench::Clock::now();
      served = converter->Convert(frame, sample) &&
               board.WriteBMPImg(1, std::nullopt, converter->output_header(), {},
                                 {sample.data(), converter->output_size()}) == 0;
      const double wall = bench::Seconds(bench::Clock::now() - wall_start);
      spent.cpu += ThreadCpuSeconds() - cpu_start;
      spent.fastest_wall = spent.wall == 0 ? wall : std::min(spent.fastest_wall, wall);
      spent.wall += wall;
    });
    return result == 0 && served;
  }
};

void ArrivalToBoardWrite(benchmark::State& state, std::uint32_t genicam_code, std::int32_t width,
                         std::int32_t height) {
  int error = 0;
  FramePath genicam;
  FramePath v4l2;
  VirtualCameraSpec spec = StandardVirtualCamera(1);
  spec.frames_per_second = 1000;  // a frame is always due: its wait is no part of the figure
  const std::uint32_t yuyv = FourCc('Y', 'U', 'Y', 'V');
  if (!genicam.Start(OpenAravisCamera("Fake_1", AravisInterfaces::kFake, error),
                     {width, height, genicam_code, PixelFormatFromGenicam(genicam_code)}) ||
      !v4l2.Start(OpenVirtualCamera(spec), {width, height, SubtypeFromPixelFormat(yuyv), yuyv})) {
    state.SkipWithError("a camera did not start");
    return;
  }
  bool genicam_first = true;
  for (auto _ : state) {
    const double before = genicam.spent.cpu;
    for (FramePath* path :
         genicam_first ? std::array{&genicam, &v4l2} : std::array{&v4l2, &genicam})
      if (!path->Serve()) {
        state.SkipWithError("no frame");
        return;
      }
    genicam_first = !genicam_first;
    state.SetIterationTime(genicam.spent.cpu - before);
  }
  genicam.device->StopStreaming();
  v4l2.device->StopStreaming();
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters["ratio"] = ratio(genicam.spent.cpu, v4l2.spent.cpu);
  state.counters["wall_ratio"] = ratio(genicam.spent.wall, v4l2.spent.wall);
  state.counters["fastest_ratio"] = ratio(genicam.spent.fastest_wall, v4l2.spent.fastest_wall);
}

long ResidentKib() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class NoBoxes final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    std::fprintf(stderr, "camera_bench: %s\n", box.text.c_str());
    return DefaultAnswer(box.buttons);
  }
};

void ServedSignalsMemory(benchmark::State& state) {
  const char* program = "/usr/bin/arv-fake-gv-camera-0.8";
  std::string args[] = {program, "-i", "127.0.0.1"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  pid_t fake = -1;
  if (::access(program, X_OK) != 0 ||
      posix_spawn(&fake, program, nullptr, nullptr, argv, environ) != 0) {
    state.SkipWithError("arv-fake-gv-camera-0.8 cannot run (package aravis-tools)");
    return;
  }
  NoBoxes messages;
  DSFunctionCam camera(messages, [](CameraEntries& entries) {
    AppendAravisCameras(entries, AravisInterfaces::kGigEVision);
    return 0;
  });
  CameraSettings settings;
  settings.sub_type = genicam_format::kMono8;
  camera.SetSettings(settings);
  int found = -1;
  for (int i = 0; i < 50 && found < 0; ++i) {
    if (camera.Init() == 0) {
      const std::vector<std::string> ids = camera.DeviceIds();
      for (std::size_t k = 0; k < ids.size(); ++k)
        if (ids[k] == "genicam:Aravis-Fake-GV01")
          found = static_cast<int>(k);
    }
    if (found < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  MemoryBoard board;
  long after_warm_up = 0;
  long after_all = 0;
  if (found >= 0 && camera.Connect(found, 640, 480) == 0 && camera.Run() == 0) {
    for (auto _ : state) {
      for (int signal = 1; signal <= 10000; ++signal) {
        if (camera.WriteFrameToBoard(board, 1) != 0)
          break;
        if (signal == 1000)
          after_warm_up = ResidentKib();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      after_all = ResidentKib();
      state.SetIterationTime(1);
    }
    state.counters["rss_ratio"] =
        after_warm_up > 0 ? static_cast<double>(after_all) / after_warm_up : 0;
    state.counters["rss_after_1000_kib"] = static_cast<double>(after_warm_up);
    state.counters["rss_after_10000_kib"] = static_cast<double>(after_all);
    state.counters["frames"] = static_cast<double>(camera.taken_sequence());
  } else {
    state.SkipWithError("the simulated GigE Vision camera was not found on 127.0.0.1");
  }
  camera.Release();
  ::kill(fake, SIGTERM);
  ::waitpid(fake, nullptr, 0);
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  using lumora::bench::Register;
  lumora::bench::RatioTable table;
  struct Case {
    const char* name;
    std::uint32_t code;
    double target;
  };
  const Case cases[] = {{"Mono8", lumora::genicam_format::kMono8, 1.2},
                        {"BayerRG8", lumora::genicam_format::kBayerRG8, 0},
                        {"RGB8", lumora::genicam_format::kRgb8, 0}};
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    for (const Case& c : cases) {
      const std::string name = std::string("genicam/") + c.name + "/" + std::to_string(width) +
                               "x" + std::to_string(height);
      Register(name, lumora::ArrivalToBoardWrite, c.code, width, height)
          ->Iterations(60)
          ->Unit(benchmark::kMillisecond);
      table.Describe(name, "ratio", {"V4L2 virtual camera, YUY2 to RGB24", c.target});
    }
  }
  Register("genicam/rss", lumora::ServedSignalsMemory)->Iterations(1)->Repetitions(1);
  table.Describe("genicam/rss", "rss_ratio",
                 {"resident memory after the first 1,000 signals", 1.02});
  lumora::bench::Arguments arguments(argc, argv);
  benchmark::Initialize(&arguments.argc(), arguments.argv());
  benchmark::RunSpecifiedBenchmarks(&table);
  table.PrintTable();
  benchmark::Shutdown();
  return 0;
}
