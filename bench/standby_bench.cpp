// The served rate: task signals raised through the emulator and answered by a running lumora2
// in stand-by on a folder of 24-bit pictures (640 x 480 and 1920 x 1080; off screen and, with a
// display, in its window), against ideal servers on the same board library (one thread: wait,
// write a picture, notify, answer): one that holds its picture in memory, one that reads each
// picture from its file, and one that reads each picture from its file a picture ahead on a
// second thread, timed alternately in the same iterations; each with the board asking again at
// once and with the board working 2 ms on each picture first. The
// subject runs in other processes, so every figure here is by wall time. Also the spread of the
// served latency: 99th percentile over median, and the window's rate against off screen. And a
// movie in stand-by at the board's pace: the latency of each answer against the ideal server's.
// And the window at work: the tool in its window while the window is idle, resized without
// pause, and while the pointer moves over it (xdotool), at a signal every 5 ms, with the ideal
// server that reads its files as the control in each phase.
// LUMORA2_BENCH_TOOL, when set, names the lumora2 to time (an older build, for a before/after).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/board_session.h"
#include "platform/host_event.h"
#include "protocol.h"
#include "qm720mul.h"
#include "ratio_report.h"
#include "serving/list_frame_writer.h"
#include "sources/common/qm_board_image_writer.h"
#include "sources/pictures/image_decoder.h"
#include "view/board_session_link.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lumora::bench::Clock;
using lumora::bench::Seconds;

constexpr int kSignalsPerIteration = 20;
constexpr std::int32_t kToolBoard = 0;
constexpr std::int32_t kIdealBoard = 1;
constexpr std::int32_t kFileIdealBoard = 2;
constexpr std::int32_t kReadAheadIdealBoard = 3;

// The bench's own board session on `board`, for the ideal server.
struct QuietHost final : lumora::BoardSessionHost {
  explicit QuietHost(std::int32_t board) { param.board = board; }
  lumora::ParamInfo param{};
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

// With `own_group`, the child leads a process group of its own, so that Stop ends its children.
pid_t Spawn(const std::vector<std::string>& args, bool own_group = false) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? pid : -1;
}

void Stop(pid_t& pid, bool own_group = false) {
  if (pid > 0) {
    kill(own_group ? -pid : pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

// The lumora2 timed: this build's, or the one LUMORA2_BENCH_TOOL names.
std::string ToolPath() {
  const char* other = std::getenv("LUMORA2_BENCH_TOOL");
  return other != nullptr && *other != '\0' ? other : LUMORA2_PATH;
}

// A fresh folder for one world of the bench: `run/` as the runtime folder (the emulator's
// socket, the tools' locks) and the settings files, all named in the environment the bench's
// children inherit.
fs::path MakeWorldFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("LUMORA2_BOARD_SOCKET", (dir / "run" / "boardd.sock").c_str(), 1);
  setenv("LUMORA2_MACHINE_SETTINGS", (dir / "machine.ini").c_str(), 1);
  setenv("LUMORA2_USER_SETTINGS", (dir / "user.ini").c_str(), 1);
  return dir;
}

std::string EmulatorSocket(const fs::path& world) {
  return (world / "run" / "boardd.sock").string();
}

// `count` 24-bit test pictures of `size` ("640x480") as 001.bmp, 002.bmp, ... in `folder`.
void MakePictures(const fs::path& folder, const std::string& size, int count) {
  fs::create_directories(folder);
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + size +
                           ":rate=25 -frames:v " + std::to_string(count) + " -pix_fmt bgr24 '" +
                           folder.string() + "/%03d.bmp'";
  if (std::system(make.c_str()) != 0)
    std::fprintf(stderr, "standby_bench: ffmpeg could not make the pictures\n");
}

// The emulator's admin connection, once it listens; -1 when it never does.
int ConnectToEmulator(const std::string& socket) {
  int connection = -1;
  for (int i = 0; i < 200 && connection < 0; ++i) {
    connection = kt410sim::Connect(socket, 20000);
    if (connection < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return connection;
}

// One task signal for `image` of `board`, waited for; its latency in seconds, -1 when
// unanswered or failed.
double RaiseSignal(int connection, std::int32_t board, std::int32_t image) {
  kt410sim::Header request = kt410sim::Request(kt410sim::Op::kAdminSignal);
  request.words[0] = board;
  request.words[1] = image;
  request.words[2] = 0;
  request.words[3] = 1;
  const auto start = Clock::now();
  const auto reply = kt410sim::Call(connection, request);
  const double latency = Seconds(Clock::now() - start);
  if (!reply || reply->header.status != 0 || reply->header.words[1] != 0)
    return -1;
  return latency;
}

// The picture size served and the board images of that size: kind 1 and kind 0.
struct Size {
  const char* name;
  int width, height, pictures;
  std::int32_t kind1_image, kind0_image;
};
constexpr Size kSizes[] = {{"640x480", 640, 480, 200, 1, 5}, {"1920x1080", 1920, 1080, 30, 2, 6}};

// What the board library allows: one thread that waits for a task signal on `board`, writes the
// picture `pictures` gives for the task's image, notifies and answers. Nothing else.
class IdealServer {
 public:
  // The picture for a board image, or null for none (answered -1).
  using Pictures = std::function<const lumora::FrameBitmap*(std::int32_t image)>;

  IdealServer(std::int32_t board, Pictures pictures)
      : pictures_(std::move(pictures)), host_(board) {
    if (session_.Open(false) != 0)
      std::fprintf(stderr, "standby_bench: the ideal server's board did not open\n");
    listener_ = OpenIPDev(board, QM_OPEN_LISTENER);
    thread_ = std::thread([this] { Serve(); });
  }
  ~IdealServer() {
    CancelTaskSignal(listener_, kSignalNumber, 0);
    thread_.join();
    CloseIPDev(listener_);
  }

  // Holds one picture per board image.
  static Pictures Held(std::map<std::int32_t, lumora::FrameBitmap> held) {
    auto pictures = std::make_shared<std::map<std::int32_t, lumora::FrameBitmap>>(std::move(held));
    return [pictures](std::int32_t image) -> const lumora::FrameBitmap* {
      const auto found = pictures->find(image);
      return found == pictures->end() ? nullptr : &found->second;
    };
  }
  // Reads the next picture of the folder of each board image from its file, in turn.
  static Pictures ReadEachTime(std::map<std::int32_t, std::vector<fs::path>> files) {
    struct Reader {
      std::map<std::int32_t, std::vector<fs::path>> files;
      std::map<std::int32_t, std::size_t> next;
      lumora::FrameBitmap picture;
    };
    auto reader = std::make_shared<Reader>();
    reader->files = std::move(files);
    return [reader](std::int32_t image) -> const lumora::FrameBitmap* {
      const auto found = reader->files.find(image);
      if (found == reader->files.end() || found->second.empty())
        return nullptr;
      std::size_t& next = reader->next[image];
      const fs::path& file = found->second[next++ % found->second.size()];
      return lumora::DecodeImageFile(file, reader->picture) ? &reader->picture : nullptr;
    };
  }
  // Reads each picture from its file as ReadEachTime does, but on a thread of its own, one
  // picture ahead: the next read starts as soon as a picture is handed out, so it runs during
  // the write, the answer and the board's next call. The best a server that reads ahead can do.
  static Pictures ReadAhead(std::map<std::int32_t, std::vector<fs::path>> files) {
    auto reader = std::make_shared<AheadReader>(std::move(files));
    return [reader](std::int32_t image) { return reader->Next(image); };
  }

 private:
  class AheadReader {
   public:
    explicit AheadReader(std::map<std::int32_t, std::vector<fs::path>> files)
        : files_(std::move(files)), thread_([this] { Work(); }) {}
    ~AheadReader() {
      {
        const std::lock_guard lock(mutex_);
        ending_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    const lumora::FrameBitmap* Next(std::int32_t image) {
      const auto found = files_.find(image);
      if (found == files_.end() || found->second.empty())
        return nullptr;
      std::size_t& next = next_[image];
      const fs::path& file = found->second[next++ % found->second.size()];
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !wanted_; });
      bool decoded = false;
      if (read_ == file) {
        std::swap(current_, ahead_);
        decoded = ahead_decoded_;
      } else {
        decoded = lumora::DecodeImageFile(file, current_);
      }
      wanted_ = found->second[next % found->second.size()];
      lock.unlock();
      changed_.notify_all();
      return decoded ? &current_ : nullptr;
    }

   private:
    void Work() {
      std::unique_lock lock(mutex_);
      for (;;) {
        changed_.wait(lock, [&] { return ending_ || wanted_; });
        if (ending_)
          return;
        const fs::path file = *wanted_;
        lock.unlock();
        const bool decoded = lumora::DecodeImageFile(file, ahead_);
        lock.lock();
        read_ = file;
        ahead_decoded_ = decoded;
        wanted_.reset();
        changed_.notify_all();
      }
    }

    const std::map<std::int32_t, std::vector<fs::path>> files_;
    std::map<std::int32_t, std::size_t> next_;  // the server's thread only
    lumora::FrameBitmap current_;               // the server's thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<fs::path> wanted_;  // the read asked of the worker, until it is done
    fs::path read_;                   // what `ahead_` holds
    lumora::FrameBitmap ahead_;       // the worker's while `wanted_` is set
    bool ahead_decoded_ = false;
    bool ending_ = false;
    std::thread thread_;
  };

 public:
 private:
  static constexpr std::int32_t kSignalNumber = 1;
  void Serve() {
    static constexpr std::int32_t kWait[5] = {0, 1, 0, 0, 8};
    std::int32_t scratch = 0;
    ResetTaskSignal(listener_, kSignalNumber, 0, &scratch);
    QMTaskSignalRecord record{};
    while (ReciveTaskSignal(listener_, kWait, &record) == 0 && record.cancelled == 0 &&
           record.error == 0) {
      if (record.signal_count <= 0)
        continue;
      const lumora::FrameBitmap* picture = pictures_(record.image_id);
      const std::int32_t status =
          picture == nullptr ? -1
                             : lumora::WriteListFrame(writer_, link_, *picture, record.image_id);
      link_.SignalRespons(record.task_id, status == 0 ? 0 : -1, 0);
    }
  }

  Pictures pictures_;
  QuietHost host_;
  QuietMessages messages_;
  NoReconnect no_reconnect_;
  NoSink sink_;
  lumora::BoardSession session_{host_, messages_, no_reconnect_};
  lumora::BoardSessionLink link_{session_, sink_};
  lumora::QmBoardImageWriter writer_{[this] { return session_.device(); }};
  QMHANDLE listener_ = 0;
  std::thread thread_;
};

class World {
 public:
  World() {
    dir_ = MakeWorldFolder("lumora-standby-bench");
    std::map<std::int32_t, lumora::FrameBitmap> held;
    std::map<std::int32_t, std::vector<fs::path>> files;
    for (const Size& size : kSizes) {
      const fs::path folder = dir_ / size.name;
      MakePictures(folder, size.name, size.pictures);
      if (auto first = lumora::DecodeImageFile(folder / "001.bmp")) {
        held[size.kind1_image] = *first;
        held[size.kind0_image] = *first;
      }
      std::vector<fs::path> pictures;
      for (const auto& entry : fs::directory_iterator(folder))
        pictures.push_back(entry.path());
      std::sort(pictures.begin(), pictures.end());
      files[size.kind1_image] = files[size.kind0_image] = pictures;
    }
    socket_ = EmulatorSocket(dir_);
    // lumora2 serves board 0, the ideal servers boards 1 (held) and 2 (read from the files);
    // every board has the same images.
    daemon_ = Spawn({KT410_BOARDD_PATH, "--socket", socket_, "--boards", "0,1,2,3", "--images",
                     "1:640x480:1,5:640x480:0,2:1920x1080:1,6:1920x1080:0"});
    connection_ = ConnectToEmulator(socket_);
    ideal_ = std::make_unique<IdealServer>(kIdealBoard, IdealServer::Held(std::move(held)));
    file_ideal_ = std::make_unique<IdealServer>(kFileIdealBoard, IdealServer::ReadEachTime(files));
    read_ahead_ideal_ = std::make_unique<IdealServer>(kReadAheadIdealBoard,
                                                      IdealServer::ReadAhead(std::move(files)));
  }
  ~World() {
    Stop(tool_);
    ideal_.reset();
    file_ideal_.reset();
    read_ahead_ideal_.reset();
    Stop(daemon_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // lumora2 in stand-by on the folder of `size`, off screen or in a window on $DISPLAY; the
  // running one when it already is. False when it does not serve.
  bool Serve(const Size& size, bool window, std::int32_t image) {
    const std::string wanted = std::string(size.name) + (window ? "/window" : "/offscreen");
    if (wanted == tool_serves_ && tool_ > 0)
      return true;
    Stop(tool_);
    const std::string folder = (dir_ / size.name).string();
    if (window) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      tool_ = Spawn({ToolPath(), "0", folder});  // board 0
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      tool_ = Spawn({ToolPath(), "--non-interactive", "0", folder});
    }
    return ServesOnceAnswered(image, wanted);
  }

  // lumora2 in stand-by on a 1920 x 1080 movie, off screen, launched as a host launches it;
  // the running one when it already is. False when it does not serve.
  bool ServeMovie(std::int32_t image) {
    if (tool_serves_ == "movie" && tool_ > 0)
      return true;
    Stop(tool_);
    const fs::path movie = dir_ / "movie1920x1080.mp4";
    if (!fs::exists(movie)) {
      const std::string make =
          "ffmpeg -v error -y -f lavfi -i testsrc=size=1920x1080:rate=25 "
          "-frames:v 250 -pix_fmt yuv420p -g 50 '" +
          movie.string() + "'";
      if (std::system(make.c_str()) != 0)
        return false;
    }
    const std::string event = "lumora-standby-bench-" + std::to_string(::getpid());
    if (!lumora::platform::HostEvent::Create(std::u16string(event.begin(), event.end()), event_))
      return false;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tool_ = Spawn({ToolPath(), "--non-interactive", "0", "2", movie.string(), "0", "0", "0", "1920",
                   "1080", event});
    return ServesOnceAnswered(image, "movie");
  }

  double Raise(std::int32_t board, std::int32_t image) {
    return RaiseSignal(connection_, board, image);
  }

 private:
  // The tool just started serves `what` once a signal for `image` is answered (within 10 s).
  bool ServesOnceAnswered(std::int32_t image, const std::string& what) {
    bool serving = false;
    for (int i = 0; i < 100 && !serving; ++i) {
      serving = Raise(kToolBoard, image) >= 0;
      if (!serving)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tool_serves_ = serving ? what : std::string();
    return serving;
  }

  fs::path dir_;
  std::string socket_;
  pid_t daemon_ = -1, tool_ = -1;
  std::string tool_serves_;
  int connection_ = -1;
  std::unique_ptr<IdealServer> ideal_;
  std::unique_ptr<IdealServer> file_ideal_;
  std::unique_ptr<IdealServer> read_ahead_ideal_;
  lumora::platform::HostEvent event_;  // the movie launch's ready event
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

struct Case {
  Size size;
  bool kind1;
  bool window;
  // How long the board works on each picture before it asks for the next (zero: at once, so
  // that only the servers' own time counts).
  std::chrono::microseconds board_work{0};
};

void Served(benchmark::State& state, Case c) {
  World& world = TheWorld();
  const std::int32_t image = c.kind1 ? c.size.kind1_image : c.size.kind0_image;
  if (!world.Serve(c.size, c.window, image)) {
    state.SkipWithError("lumora2 does not serve");
    for (auto _ : state) {
    }
    return;
  }
  lumora::bench::Alternation alternation;
  std::vector<double> latencies;
  std::vector<double> ideal_latencies;
  std::vector<double> file_ideal_latencies;
  std::vector<double> read_ahead_latencies;
  bool failed = false;
  const auto raise = [&](std::int32_t board, std::vector<double>& into) {
    for (int i = 0; i < kSignalsPerIteration; ++i) {
      const double latency = world.Raise(board, image);
      failed = failed || latency < 0;
      into.push_back(latency);
      if (c.board_work.count() > 0)
        std::this_thread::sleep_for(c.board_work);
    }
  };
  for (auto _ : state) {
    const double before = alternation.total(0).wall;
    alternation.Run({[&] { raise(kToolBoard, latencies); },
                     [&] { raise(kIdealBoard, ideal_latencies); },
                     [&] { raise(kFileIdealBoard, file_ideal_latencies); },
                     [&] { raise(kReadAheadIdealBoard, read_ahead_latencies); }});
    state.SetIterationTime(alternation.total(0).wall - before);
  }
  if (failed)
    state.SkipWithError("a signal went unanswered or a write failed");
  // Rates: signals lumora2 served a second over signals the ideal server served a second.
  const auto served = alternation.total(0);
  const auto ideal = alternation.total(1);
  state.counters["rate_ratio"] = served.wall > 0 ? ideal.wall / served.wall : 0;
  state.counters["fastest_rate_ratio"] =
      served.fastest_wall > 0 ? ideal.fastest_wall / served.fastest_wall : 0;
  // Against the server that reads each picture from its file, as the tool does.
  const auto file_ideal = alternation.total(2);
  state.counters["file_rate_ratio"] = served.wall > 0 ? file_ideal.wall / served.wall : 0;
  // What reading one picture ahead gains at best on this machine: the server that reads ahead
  // over the one that reads each picture when asked, and the tool against it.
  const auto read_ahead = alternation.total(3);
  state.counters["read_ahead_gain"] = read_ahead.wall > 0 ? file_ideal.wall / read_ahead.wall : 0;
  state.counters["read_ahead_rate_ratio"] = served.wall > 0 ? read_ahead.wall / served.wall : 0;
  const double median = Percentile(latencies, 0.5);
  state.counters["p99_over_median"] = median > 0 ? Percentile(latencies, 0.99) / median : 0;
  state.counters["median_ms"] = median * 1e3;
  state.counters["p99_ms"] = Percentile(latencies, 0.99) * 1e3;
  // The same spread for the ideal server: what the machine itself adds to a tail.
  const double ideal_median = Percentile(ideal_latencies, 0.5);
  state.counters["ideal_p99_over_median"] =
      ideal_median > 0 ? Percentile(ideal_latencies, 0.99) / ideal_median : 0;
  // The tool's tail against the in-memory ideal server's.
  const double ideal_p99 = Percentile(ideal_latencies, 0.99);
  state.counters["p99_over_ideal_p99"] =
      ideal_p99 > 0 ? Percentile(latencies, 0.99) / ideal_p99 : 0;
  state.counters["served_per_s"] =
      served.wall > 0 ? static_cast<double>(latencies.size()) / served.wall : 0;
  state.counters["ideal_per_s"] =
      ideal.wall > 0 ? static_cast<double>(latencies.size()) / ideal.wall : 0;
}

// A movie in stand-by at the board's pace: one signal every 40 ms (25 a second), ten to lumora2
// and ten to the ideal server per iteration, alternated. What the board waits for each answer,
// the tool's median over the ideal server's.
void ServedMovieAtPace(benchmark::State& state) {
  constexpr int kSignals = 10;
  constexpr auto kPace = std::chrono::milliseconds(40);
  constexpr std::int32_t kImage = 2;  // 1920 x 1080, kind 1
  World& world = TheWorld();
  if (!world.ServeMovie(kImage)) {
    state.SkipWithError("lumora2 does not serve the movie");
    for (auto _ : state) {
    }
    return;
  }
  std::vector<double> tool, ideal;
  bool failed = false;
  const auto paced = [&](std::int32_t board, std::vector<double>& latencies) {
    for (int i = 0; i < kSignals; ++i) {
      const auto start = Clock::now();
      const double latency = world.Raise(board, kImage);
      failed = failed || latency < 0;
      latencies.push_back(latency);
      std::this_thread::sleep_until(start + kPace);
    }
  };
  for (auto _ : state) {
    const auto start = Clock::now();
    paced(kToolBoard, tool);
    state.SetIterationTime(Seconds(Clock::now() - start));
    paced(kIdealBoard, ideal);
  }
  if (failed)
    state.SkipWithError("a signal went unanswered or a write failed");
  const double median = Percentile(tool, 0.5);
  const double ideal_median = Percentile(ideal, 0.5);
  state.counters["median_ms"] = median * 1e3;
  state.counters["p99_ms"] = Percentile(tool, 0.99) * 1e3;
  state.counters["ideal_median_ms"] = ideal_median * 1e3;
  state.counters["latency_over_ideal"] = ideal_median > 0 ? median / ideal_median : 0;
}

// --- The window at work.

// Works the tool's window as a person would while it serves: nothing ("idle"), its size
// changed without pause ("resize"), or the pointer moved over it ("pointer"); xdotool in a shell
// loop of its own, ended with its process group.
class WindowWork {
 public:
  explicit WindowWork(const std::string& phase) {
    // The main window of board 0's unit form (a name search ignores case: "lumora2" is the
    // toolkit's hidden leader window).
    const std::string find = "xdotool search --sync --name '^Lumora2 \\[Unit0\\]$'";
    std::string loop;
    if (phase == "resize")
      loop = "while :; do " + find + " windowsize %@ 1000 700; " + find +
             " windowsize %@ 1600 1000; done";
    else if (phase == "pointer")
      loop = "while :; do " + find +
             " mousemove --window %1 60 60 mousemove --window %1 900 600; done";
    if (!loop.empty())
      pid_ = Spawn({"/bin/sh", "-c", loop}, true);
  }
  ~WindowWork() { Stop(pid_, true); }
  WindowWork(const WindowWork&) = delete;
  WindowWork& operator=(const WindowWork&) = delete;

 private:
  pid_t pid_ = -1;
};

// 1920 x 1080 pictures served in the tool's window, a signal every 5 ms, each waited for, taking
// turns with the ideal server that reads each picture from its file (on its own board: it feels
// the same load, but has no window). The tool's median and 99th percentile over the control's.
void WindowAtWork(benchmark::State& state, std::string phase) {
  constexpr int kPairs = 50;
  constexpr auto kPace = std::chrono::milliseconds(5);
  const Size& size = kSizes[1];
  World& world = TheWorld();
  if (phase != "idle" && std::system("command -v xdotool >/dev/null 2>&1") != 0) {
    state.SkipWithError("xdotool is needed to work the window");
    for (auto _ : state) {
    }
    return;
  }
  if (!world.Serve(size, true, size.kind1_image)) {
    state.SkipWithError("lumora2 does not serve in its window");
    for (auto _ : state) {
    }
    return;
  }
  std::vector<double> tool, control;
  bool failed = false;
  const auto raise = [&](std::int32_t board, std::vector<double>& into) {
    const auto slot = Clock::now();
    const double latency = world.Raise(board, size.kind1_image);
    failed = failed || latency < 0;
    into.push_back(latency);
    std::this_thread::sleep_until(slot + kPace);
  };
  const WindowWork work(phase);
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kPairs; ++i) {
      raise(kToolBoard, tool);
      raise(kFileIdealBoard, control);
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  if (failed)
    state.SkipWithError("a signal went unanswered or a write failed");
  const double median = Percentile(tool, 0.5), p99 = Percentile(tool, 0.99);
  const double control_median = Percentile(control, 0.5), control_p99 = Percentile(control, 0.99);
  state.counters["median_ms"] = median * 1e3;
  state.counters["p99_ms"] = p99 * 1e3;
  state.counters["control_median_ms"] = control_median * 1e3;
  state.counters["control_p99_ms"] = control_p99 * 1e3;
  state.counters["median_over_control"] = control_median > 0 ? median / control_median : 0;
  state.counters["p99_over_control"] = control_p99 > 0 ? p99 / control_p99 : 0;
}
// --- end of the window at work

// --- The journal's cost: the same signals served by two lumora2 on two boards of one emulator,
// one writing the served-picture journal and one not, alternated in the same iterations.
class JournalWorld {
 public:
  static constexpr int kPictures = 200;

  JournalWorld() {
    dir_ = MakeWorldFolder("lumora-journal-bench");
    const fs::path pictures = dir_ / "pictures";
    MakePictures(pictures, "640x480", kPictures);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string socket = EmulatorSocket(dir_);
    daemon_ = Spawn(
        {KT410_BOARDD_PATH, "--socket", socket, "--boards", "0,1", "--images", "1:640x480:1"});
    connection_ = ConnectToEmulator(socket);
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
  // One task signal for image 1 of `board`, waited for; -1 when unanswered.
  double Raise(std::int32_t board) { return RaiseSignal(connection_, board, 1); }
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
      if (run.error_occurred)
        continue;
      for (const auto& [counter, value] : run.counters) {
        auto& v = values_[{run.run_name.function_name, counter}];
        if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
          v.first = v.second = value.value;
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
          v.first = value.value;
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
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
      } else if (key.second == "file_rate_ratio") {
        const bool met = v.second >= 1.0;
        missed += met ? 0 : 1;
        target = std::string(">= 1.00 ") + (met ? "met" : "MISSED");
      } else if (key.second == "p99_over_ideal_p99" || key.second == "p99_over_control") {
        const bool met = v.second <= 2.0;
        missed += met ? 0 : 1;
        target = std::string("<= 2.00 ") + (met ? "met" : "MISSED");
      } else if (key.second == "median_over_control") {
        const bool met = v.second <= 1.3;
        missed += met ? 0 : 1;
        target = std::string("<= 1.30 ") + (met ? "met" : "MISSED");
      } else if (key.second == "p99_over_median") {
        const bool met = v.second <= 2.5;
        missed += met ? 0 : 1;
        target = std::string("<= 2.50 ") + (met ? "met" : "MISSED");
      }
      std::printf("| %s (%s) | %.2f | %.2f | %s |\n", key.first.c_str(), key.second.c_str(),
                  v.first, v.second, target.c_str());
    }
    // The window against off screen: the same served rate (each as a share of the ideal
    // server's, which was timed alongside it, so that the load of the moment cancels).
    for (const auto& [key, v] : values_) {
      const std::string& name = key.first;
      const std::size_t at = name.find("/window");
      if (key.second != "rate_ratio" || at == std::string::npos)
        continue;
      const std::string offscreen = name.substr(0, at) + "/offscreen" + name.substr(at + 7);
      const auto other = values_.find({offscreen, "rate_ratio"});
      if (other == values_.end() || other->second.second <= 0)
        continue;
      const double ratio = v.second / other->second.second;
      const bool met = ratio >= 0.95;
      missed += met ? 0 : 1;
      std::printf("| %s (window rate / off-screen rate, medians) | - | %.2f | >= 0.95 %s |\n",
                  name.c_str(), ratio, met ? "met" : "MISSED");
    }
    return missed;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::pair<double, double>> values_;
};

}  // namespace

int main(int argc, char** argv) {
  // Windows need a display ($DISPLAY, e.g. under xvfb-run); without one they are left out.
  const bool display = std::getenv("DISPLAY") != nullptr;
  for (const Size& size : kSizes) {
    for (const bool window : {false, true}) {
      if (window && !display)
        continue;
      for (const bool kind1 : {true, false}) {
        const std::string name = std::string("served/") + size.name +
                                 (window ? "/window" : "/offscreen") +
                                 (kind1 ? "/kind1" : "/kind0");
        lumora::bench::Register(name, Served, Case{size, kind1, window})
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        // The board at work between its calls, as a vision task is: the time a server that
        // reads ahead can hide its reads in.
        lumora::bench::Register(name + "/board_works_2ms", Served,
                                Case{size, kind1, window, std::chrono::milliseconds(2)})
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  if (display) {
    for (const char* phase : {"idle", "resize", "pointer"})
      lumora::bench::Register(std::string("window_at_work/1920x1080/") + phase, WindowAtWork,
                              std::string(phase))
          ->Iterations(10)
          ->Unit(benchmark::kMillisecond);
  }
  lumora::bench::Register("served/movie1920x1080/paced", ServedMovieAtPace)
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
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
