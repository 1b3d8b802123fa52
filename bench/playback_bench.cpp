// Data play in the real view (CChildView on the offscreen platform, its own precise list timer
// and movie source), measured against the clock and against a reference in the same run.
//
// list/200x1080p_jpeg/50ms: an image list of 200 different 1920 x 1080 JPEG pictures at 50 ms.
//   late_ticks: pictures shown more than one period after they were due (the first one period
//   after Play, each next one a period after the one before); target 0 on an idle machine.
//   run_vs_ideal: Play to the last picture over 200 periods. tick_cpu_vs_decode: the main
//   thread's CPU time for the whole run (decode, stretch, paint, event loop) over the CPU time
//   of decoding the same 200 files directly with DecodeImageFile, the two timed alternately.
// movie/720p_25fps_60s: a 60 s movie played from Play; every 100 ms the frame on show is
//   compared with the frame the wall clock asks for. drift_end_frames: at 59 s (frames behind
//   are negative); drift_max_frames: the largest distance seen. Target: within 2 frames.
//
// list/swap_vs_decode/1080p_jpeg: the main thread's CPU time of one tick of the list engine when
//   the tick's picture was prepared ahead (the period before it left the worker the time), over
//   the CPU time of decoding that picture on the main thread as every tick did before: what the
//   swap saves the main thread. Alternated per picture, 60 pictures.
//
// The pictures and the movie are generated at run time (Qt, the ffmpeg command-line tool) in the
// temporary folder; the movie is kept there for the next run.

#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ratio_report.h"
#include "sources/pictures/image_decoder.h"
#include "support/temp_dir.h"
#include "support/test_run_context.h"
#include "view/playback_commands.h"
#include "view/qt/child_view.h"
#include "view/view_assembly.h"
#include "view/view_fakes.h"

namespace {

using lumora::bench::Clock;

constexpr int kPictures = 200;
constexpr int kPeriodMs = 50;
constexpr int kMovieSeconds = 60;
constexpr double kMovieFps = 25.0;

class RecordingStatus final : public lumora::StatusPanes {
 public:
  void SetStatusText(int pane, const std::string& text) override {
    if (pane == lumora::status_pane::kPicture && on_counter)
      on_counter(text);
  }
  std::function<void(const std::string&)> on_counter;
};

class NoClose final : public lumora::CloseRequestPort {
 public:
  void PostCloseRequest() override {}
};

class PrintedMessages final : public lumora::MessagePort {
 public:
  lumora::MessageAnswer Show(const lumora::MessageBox& box) override {
    std::fprintf(stderr, "box: %s\n", box.text.c_str());
    return lumora::DefaultAnswer(box.buttons);
  }
};

class ChosenFile final : public lumora::FileDialogPort {
 public:
  std::optional<std::string> AskOpenFile(const lumora::OpenFileRequest&) override { return path; }
  std::string path;
};

// The view in a window of 1280 x 800, started in data play with `file` chosen by `open`.
struct ViewUnderTest {
  ViewUnderTest(const std::string& file, lumora::CommandId open) {
    files.path = file;
    view = std::make_unique<lumora::CChildView>(
        *context, lumora::ChildViewEnvironment{status, close, messages, board, nullptr, &files});
    view->resize(1280, 800);
    view->show();
    view->StartView();
    view->OnCommand(open);
  }
  ~ViewUnderTest() { view->OnCommand(lumora::CommandId::kStop); }

  lumora::testing::TestRunContext context;
  RecordingStatus status;
  NoClose close;
  PrintedMessages messages;
  lumora::testing::EventLog board_log;
  lumora::testing::FakeBoardLink board{board_log};
  ChosenFile files;
  std::unique_ptr<lumora::CChildView> view;
};

struct Inputs {
  lumora::testing::TempDir dir{"lumora-bench-playback"};
  std::vector<std::filesystem::path> pictures;
  std::string list;

  Inputs() {
    std::string text = "[VIEW SPEED]\r\n" + std::to_string(kPeriodMs) +
                       "\r\n[BMP LIST]\r\nNum of list=" + std::to_string(kPictures) + "\r\n";
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int n = 0; n < kPictures; ++n) {
      // Gradients with texture that move from picture to picture: each decodes like a photograph.
      std::uint32_t seed = 12345u + static_cast<std::uint32_t>(n);
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          seed = seed * 1664525u + 1013904223u;
          const int noise = static_cast<int>(seed >> 28);
          line[x] = qRgb((x / 8 + n * 3 + noise) & 255, (y / 4 + noise) & 255,
                         ((x + y) / 12 + n + noise) & 255);
        }
      }
      pictures.push_back(dir / ("picture" + std::to_string(n) + ".jpg"));
      QImageWriter(QString::fromStdString(pictures.back().string()), "jpeg").write(image);
      text += pictures.back().string() + "\r\n";
    }
    list = (dir / "pictures.lst").string();
    std::ofstream(list, std::ios::binary) << text;
  }
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

std::string TheMovie() {
  const std::filesystem::path movie =
      std::filesystem::temp_directory_path() / "lumora_bench_720p_25fps_60s.avi";
  if (!std::filesystem::exists(movie)) {
    const std::string command =
        std::string(LUMORA_FFMPEG) +
        " -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 -c:v mpeg4 -q:v 5 "
        "-g 25 -f avi '" +
        movie.string() + ".part' && mv '" + movie.string() + ".part' '" + movie.string() + "'";
    if (std::system(command.c_str()) != 0)
      return {};
  }
  return movie.string();
}

struct ListRun {
  int late_ticks = 0;
  double run_vs_ideal = 0;
};

ListRun PlayList(ViewUnderTest& v) {
  const std::string last = "フレーム : 199/199";
  std::vector<Clock::time_point> shown;
  QEventLoop loop;
  v.status.on_counter = [&](const std::string& text) {
    shown.push_back(Clock::now());
    if (text == last)
      loop.quit();
  };
  QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);  // a broken build
  const auto play = Clock::now();
  v.view->OnCommand(lumora::CommandId::kPlay);
  loop.exec();
  v.status.on_counter = nullptr;
  ListRun run;
  const auto period = std::chrono::milliseconds(kPeriodMs);
  Clock::time_point before = play;
  for (const Clock::time_point t : shown) {
    if (t - before > 2 * period)
      ++run.late_ticks;
    before = t;
  }
  run.run_vs_ideal = shown.empty() ? 0
                                   : lumora::bench::Seconds(shown.back() - play) /
                                         (kPictures * kPeriodMs / 1000.0);
  return run;
}

void BM_List(benchmark::State& state) {
  Inputs& inputs = TheInputs();
  lumora::bench::Alternation alternation(lumora::bench::CpuClock::kThread);
  ListRun run;
  for (auto _ : state) {
    ViewUnderTest v(inputs.list, lumora::CommandId::kOpenList);
    const double cpu = alternation.Run({[&] { run = PlayList(v); },
                                        [&] {
                                          for (const auto& p : inputs.pictures)
                                            benchmark::DoNotOptimize(lumora::DecodeImageFile(p));
                                        }});
    state.SetIterationTime(cpu);
  }
  state.counters["late_ticks"] = run.late_ticks;
  state.counters["run_vs_ideal"] = run.run_vs_ideal;
  state.counters["tick_cpu_vs_decode"] = alternation.ratio();
}

// The list engine alone, ticked by hand, with every port a fake.
struct ListEngineUnderTest : lumora::testing::ViewPortFakes {
  explicit ListEngineUnderTest(const std::string& list) {
    core.StartView();
    files_.answers.push_back(list);
    core.OnCommand(lumora::CommandId::kOpenList);
    core.OnCommand(lumora::CommandId::kPlay);
  }
  ~ListEngineUnderTest() { core.Destroy(); }

  // The playback commands on a timer ticked by hand.
  lumora::ViewSeamMakers Makers() {
    lumora::ViewSeamMakers makers;
    makers.playback = [this](const lumora::ViewShared& shared) {
      auto timer = std::make_unique<lumora::testing::FakeListTimer>();
      ticks = timer.get();
      return std::make_unique<lumora::PlaybackCommands>(lumora::PlaybackPartsOf(shared),
                                                        std::move(timer));
    };
    return makers;
  }

  lumora::testing::TestRunContext context;
  lumora::DSFunction movie{messages_, nullptr};
  lumora::DSFunctionCam camera{messages_};
  lumora::testing::FakeListTimer* ticks = nullptr;  // before the view, whose maker sets it
  lumora::ViewAssembly view{*context, lumora::MediaSources{movie, camera}, ports_, Makers()};
  lumora::ViewCore& core = view.core();
};

void BM_ListSwap(benchmark::State& state) {
  constexpr int kShown = 60;
  Inputs& inputs = TheInputs();
  lumora::bench::Alternation alternation(lumora::bench::CpuClock::kThread);
  for (auto _ : state) {
    ListEngineUnderTest engine(inputs.list);
    double cpu = 0;
    for (int n = 0; n < kShown; ++n) {
      // The period between two ticks, in which the worker prepares the next picture.
      std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs * 2));
      cpu += alternation.Run({[&] { engine.ticks->Tick(); },
                              [&] {
                                benchmark::DoNotOptimize(
                                    lumora::DecodeImageFile(inputs.pictures[std::size_t(n)]));
                              }});
    }
    state.SetIterationTime(cpu);
  }
  alternation.Report(state, "swap_vs_decode");
}

void BM_Movie(benchmark::State& state) {
  const std::string movie = TheMovie();
  if (movie.empty()) {
    state.SkipWithError("the movie could not be made");
    return;
  }
  double drift_end = 0;
  double drift_max = 0;
  for (auto _ : state) {
    ViewUnderTest v(movie, lumora::CommandId::kOpenMovie);
    QEventLoop loop;
    QTimer sampler;
    drift_max = 0;
    const auto play = Clock::now();
    v.view->OnCommand(lumora::CommandId::kPlay);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      const double elapsed = lumora::bench::Seconds(Clock::now() - play);
      const double drift =
          static_cast<double>(v.view->movie().current_frame()) - std::floor(elapsed * kMovieFps);
      drift_max = std::max(drift_max, std::fabs(drift));
      drift_end = drift;
      if (elapsed >= kMovieSeconds - 1)
        loop.quit();
    });
    sampler.start(100);
    loop.exec();
    state.SetIterationTime(lumora::bench::Seconds(Clock::now() - play));
  }
  state.counters["drift_end_frames"] = drift_end;
  state.counters["drift_max_frames"] = drift_max;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  lumora::bench::Arguments arguments(argc, argv);
  lumora::bench::Register("list/200x1080p_jpeg/50ms", BM_List)->Iterations(1);
  lumora::bench::Register("list/swap_vs_decode/1080p_jpeg", BM_ListSwap)->Iterations(1);
  lumora::bench::Register("movie/720p_25fps_60s", BM_Movie)->Iterations(1)->Repetitions(3);
  benchmark::Initialize(&arguments.argc(), arguments.argv());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
