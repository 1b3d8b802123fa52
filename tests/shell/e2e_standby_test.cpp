// lumora2 serving the board end to end: the real tool in non-interactive mode off screen, the
// emulator raising task signals, and board memory read back with kt410-board dump.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "support/emulator.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"
#include "support/test_bitmaps.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Eventually;
using testing::Process;

constexpr int kSide = 8;  // small pictures keep every write cheap

// The grey of picture i: far enough apart to tell them apart after the board's conversion.
std::uint8_t GreyOf(int i) {
  return static_cast<std::uint8_t>(10 + 20 * i);
}

class StandbyEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    testing::KeepChildrenIn(dir_);
    ::setenv("LUMORA2_VIRTUAL_CAMERAS", "2", 1);
    const std::string name = "lumora2-e2e-standby-" + std::to_string(::getpid());
    event_name_ = std::u16string(name.begin(), name.end());
    ASSERT_TRUE(platform::HostEvent::Create(event_name_, event_));
    // Board 0: image 1 plain, image 5 with two element images (105, 205).
    ASSERT_TRUE(emulator_.Start({"--boards", "0", "--images", "1:8x8:0,5:8x8:0:2"}));
    pictures_ = dir_ / "pictures";
    fs::create_directory(pictures_);
    for (int i = 0; i < 10; ++i)
      testing::WriteGreyBitmap(pictures_ / ("p" + std::to_string(i) + ".bmp"), kSide, kSide,
                               GreyOf(i));
  }
  void TearDown() override {
    if (tool_ && tool_->Running()) {
      tool_->Kill(SIGTERM);
      tool_->Wait();
    }
    platform::HostEvent::Unlink(event_name_);
    ::unsetenv("LUMORA2_VIRTUAL_CAMERAS");
    ::unsetenv("LUMORA2_JOURNAL");
  }
  std::string EventName() const { return std::string(event_name_.begin(), event_name_.end()); }

  // An image list of the ten pictures.
  std::string ListFile(int count = 10) {
    const fs::path list = dir_ / ("list" + std::to_string(count) + ".lst");
    std::ofstream out(list, std::ios::binary);
    out << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=" << count << "\r\n";
    for (int i = 0; i < count; ++i)
      out << (pictures_ / ("p" + std::to_string(i) + ".bmp")).string() << "\r\n";
    return list.string();
  }
  // Stores the capture settings lumora2 reads at start (only with CapModeFix set).
  void StoreCaptureSettings(int capture_mode, int frame_step) {
    const std::string key = "TORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\";
    std::ofstream(dir_ / "machine.ini", std::ios::binary)
        << "[SOFTWARE]\n"
        << key << "CapModeFix=1\n"
        << key << "CaptureMode=" << capture_mode << "\n"
        << key << "FrameStep=" << frame_step << "\n";
  }
  // Starts lumora2 as a host would, serving `type`/`name` in stand-by, and waits until it is
  // ready (its event signalled).
  void Launch(const std::string& type, const std::string& name, const std::string& loop_mode) {
    tool_ = std::make_unique<Process>(
        dir_, std::vector<std::string>{LUMORA2_PATH, "--non-interactive", "0", type, name,
                                       loop_mode, "0", "0", "8", "8", EventName()});
    ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }))
        << tool_->Stderr();
  }
  struct Answer {
    int status = -1;
    int error = -1;
  };
  // Raises one task signal for `image` and returns the answer (status -1: none came).
  Answer Signal(int image, int timeout_ms = 20000) {
    const auto result = emulator_.Tool("--timeout " + std::to_string(timeout_ms) +
                                       " signal --board 0 --image " + std::to_string(image));
    Answer answer;
    int task = 0;
    if (std::sscanf(result.output.c_str(), "task %d status %d error %d", &task, &answer.status,
                    &answer.error) != 3)
      answer.status = -1;
    return answer;
  }
  // The grey value at the top-left of board image `image`.
  int BoardGrey(int image) { return emulator_.DumpedGrey(0, image); }
  // The frame of a GreyMovie of four frames whose grey is nearest to image 1's, the luma range
  // expanded to full range.
  int BoardFrame() {
    const int grey = BoardGrey(1);
    int best = -1;
    for (int n = 0, best_distance = 256; n < 4; ++n) {
      const int distance = std::abs(grey - (40 + 30 * n - 16) * 255 / 219);
      if (distance < best_distance) {
        best = n;
        best_distance = distance;
      }
    }
    return best;
  }
  // The picture index whose grey the image holds, -1 for none.
  int BoardPicture(int image) {
    const int grey = BoardGrey(image);
    for (int i = 0; i < 10; ++i)
      if (grey == GreyOf(i))
        return i;
    return -1;
  }

  testing::TempDir folder_{"lumora2-e2e-standby"};
  fs::path dir_;
  fs::path pictures_;
  std::u16string event_name_;
  platform::HostEvent event_;
  testing::Emulator emulator_;
  std::unique_ptr<Process> tool_;
};

struct SequenceCase {
  const char* name;
  int pictures_in_list;
  const char* loop_mode;
  int capture_mode;  // with frame_step, stored with CapModeFix 1 unless both are the defaults
  int frame_step;
  std::vector<int> pictures;
  std::vector<int> statuses;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name << " (" << c.pictures_in_list << " pictures, loop_mode " << c.loop_mode
      << ", CaptureMode " << c.capture_mode << ", FrameStep " << c.frame_step << ")";
}

class ListSequenceEndToEndTest : public StandbyEndToEndTest,
                                 public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ListSequenceEndToEndTest, PicturesReachTheBoardInOrder) {
  const SequenceCase& c = GetParam();
  if (c.capture_mode != 0 || c.frame_step != 1)
    StoreCaptureSettings(c.capture_mode, c.frame_step);
  Launch("3", ListFile(c.pictures_in_list), c.loop_mode);
  std::vector<int> pictures;
  std::vector<int> statuses;
  for (std::size_t i = 0; i < c.pictures.size(); ++i) {
    statuses.push_back(Signal(1).status);
    pictures.push_back(BoardPicture(1));
  }
  EXPECT_EQ(pictures, c.pictures) << tool_->Stderr();
  EXPECT_EQ(statuses, c.statuses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListSequenceEndToEndTest,
    ::testing::Values(
        // The stored capture settings' defaults: one picture a signal, stepping.
        SequenceCase{"Loop", 4, "0", 0, 1, {0, 1, 2, 3, 0, 1}, {0, 0, 0, 0, 0, 0}},
        SequenceCase{"StopAtEnd", 4, "1", 0, 1, {0, 1, 2, 3, 3}, {0, 0, 0, 1, 1}},
        SequenceCase{"StepThreeLoop", 10, "0", 0, 3, {0, 3, 6, 9, 0, 3}, {0, 0, 0, 0, 0, 0}},
        SequenceCase{"StepThreeStopAtEnd", 10, "1", 0, 3, {0, 3, 6, 9, 9}, {0, 0, 0, 1, 1}},
        // The step past the end lands on the last picture, which then loops as usual.
        SequenceCase{"StepFourClamped", 10, "0", 0, 4, {0, 4, 8, 9, 0, 4}, {0, 0, 0, 0, 0, 0}},
        SequenceCase{"SeekStepThree", 10, "0", 1, 3, {0, 3, 6, 9, 0}, {0, 0, 0, 0, 0}},
        SequenceCase{"CaptureOnlyStays", 10, "0", 2, 3, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<SequenceCase>& p) { return std::string(p.param.name); });

TEST_F(StandbyEndToEndTest, ElementImagesGetOneStepFurtherEach) {
  Launch("3", ListFile(), "0");
  EXPECT_EQ(Signal(5).status, 0);
  EXPECT_EQ(BoardPicture(5), 0);
  EXPECT_EQ(BoardPicture(105), 1);
  EXPECT_EQ(BoardPicture(205), 2);
  EXPECT_EQ(Signal(1).status, 0);
  EXPECT_EQ(BoardPicture(1), 3);
}

TEST_F(StandbyEndToEndTest, CloseRequestIsAnsweredAndEndsTheTool) {
  Launch("3", ListFile(), "0");
  const auto result = emulator_.Tool("--timeout 20000 close-request --board 0");
  EXPECT_NE(result.output.find("status 0 error 0"), std::string::npos) << result.output;
  EXPECT_EQ(tool_->Wait(), 0);
}

TEST_F(StandbyEndToEndTest, DataPlayLeavesASignalUnanswered) {
  tool_ =
      std::make_unique<Process>(dir_, std::vector<std::string>{LUMORA2_PATH, "--non-interactive"});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }));
  // The tool takes the signal but never answers it: the wait for the answer runs out.
  EXPECT_EQ(Signal(1, 1500).status, -1);
  EXPECT_TRUE(tool_->Running());
}

// The emulator's log, taken (read and cleared in one step) in pieces small enough to pass its
// socket whole: the tool is held (SIGSTOP) while a piece is taken, so that pieces stay small.
// The sequence numbers show a line lost all the same.
class LogCollector {
 public:
  void Collect(const testing::Emulator& emulator, Process& tool) {
    tool.Kill(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // notes on their way arrive
    const std::string log = emulator.Tool("log --take").output;
    tool.Kill(SIGCONT);
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      long sequence = 0;
      int used = 0;
      if (std::sscanf(line.c_str(), "%ld %n", &sequence, &used) != 1)
        continue;
      if (sequence != last_ + 1)
        ++gaps_;
      last_ = sequence;
      lines_.push_back(line.substr(static_cast<std::size_t>(used)));
    }
  }
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_)
      if (line.rfind(prefix, 0) == 0)
        found.push_back(line);
    return found;
  }
  int gaps() const { return gaps_; }

 private:
  std::vector<std::string> lines_;
  long last_ = 0;
  int gaps_ = 0;
};

// A burst: signals raised at once by several clients while the tool is held, so that all of
// them wait for it together. Every signal is answered once, in the order the board queued them,
// and image 5 and its elements 105 and 205 each receive the picture the stand-by rules assign
// (FrameStep 3 over ten pictures, looping: 0, 3, 6, 9, 0, ... one picture per write).
TEST_F(StandbyEndToEndTest, ABurstOfSignalsIsAnsweredInOrderEachWithItsPicture) {
  constexpr int kClients = 4;
  constexpr int kPerClient = 250;
  constexpr int kSignals = kClients * kPerClient;
  const fs::path list = dir_ / "widths.lst";
  {
    std::ofstream out(list, std::ios::binary);
    out << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=10\r\n";
    for (int i = 0; i < 10; ++i) {
      const fs::path picture = pictures_ / ("w" + std::to_string(i) + ".bmp");
      // The emulator's log notes each write's size, so the width tells which picture an
      // image received.
      testing::WriteGreyBitmap(picture, i + 1, 2, GreyOf(i));
      out << picture.string() << "\r\n";
    }
  }
  StoreCaptureSettings(0, 3);
  Launch("3", list.string(), "0");
  tool_->Kill(SIGSTOP);
  {
    std::vector<std::unique_ptr<testing::BackgroundTool>> clients;
    for (int c = 0; c < kClients; ++c)
      clients.push_back(std::make_unique<testing::BackgroundTool>(
          emulator_, "signal --board 0 --image 5 --no-wait --count " + std::to_string(kPerClient)));
  }  // each client has handed over its signals
  tool_->Kill(SIGCONT);
  LogCollector log;
  for (int round = 0; round < 600; ++round) {
    log.Collect(emulator_, *tool_);
    if (log.Lines("answer board=0 ").size() >= std::size_t{kSignals} &&
        log.Lines("write board=0 ").size() >= std::size_t{3 * kSignals})
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(log.gaps(), 0) << "the emulator's log lost lines: nothing can be said";

  std::vector<int> raised;
  for (const std::string& line : log.Lines("signal board=0 task=")) {
    int task = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "signal board=0 task=%d", &task), 1) << line;
    raised.push_back(task);
  }
  ASSERT_EQ(raised.size(), std::size_t{kSignals});
  std::vector<int> answered;
  for (const std::string& line : log.Lines("answer board=0 ")) {
    int task = 0, status = -1, error = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "answer board=0 task=%d status=%d error=%d", &task, &status,
                          &error),
              3)
        << line;
    EXPECT_EQ(status, 0) << line;
    EXPECT_EQ(error, 0) << line;
    answered.push_back(task);
  }
  EXPECT_EQ(answered, raised) << tool_->Stderr();  // all, once each, in the order raised

  const std::vector<std::string> written = log.Lines("write board=0 ");
  ASSERT_EQ(written.size(), std::size_t{3 * kSignals});
  const int images[] = {5, 105, 205};
  int wrong = 0;
  for (std::size_t k = 0; k < written.size(); ++k) {
    int image = 0, x = 0, y = 0, width = 0;
    std::sscanf(written[k].c_str(), "write board=0 image=%d at=%d,%d size=%dx", &image, &x, &y,
                &width);
    const int picture = static_cast<int>(k % 4) * 3;
    if ((image != images[k % 3] || width != picture + 1) && ++wrong <= 5)
      ADD_FAILURE() << "write " << k << " (signal " << k / 3 << "): " << written[k]
                    << ", expected image " << images[k % 3] << " with picture " << picture;
  }
  EXPECT_EQ(wrong, 0);
}

// A host hands over new records while the tool serves something else.
TEST_F(StandbyEndToEndTest, HostRecordsRestartStandbyInAnyMode) {
  Launch("1", "0", "0");  // a virtual camera
  EXPECT_EQ(Signal(1).status, 0);
  // A hung tool, not a slow one: the sanitizer builds take a few seconds for a restart.
  auto send = [&](const std::string& type, const std::string& name) {
    Process host(dir_, {LUMORA2_HOST_PATH, "send", "--timeout", "30000", "0", type, name, "0", "0",
                        "0", "8", "8", EventName() + "-send"});
    const int status = host.Wait();
    return std::make_pair(status, host.Stdout());
  };
  // From the camera to the list: ready, and the list is served.
  auto [status, out] = send("3", ListFile());
  EXPECT_EQ(status, 0) << out << tool_->Stderr();
  EXPECT_EQ(out.rfind("ready:", 0), 0u) << out;
  EXPECT_EQ(Signal(1).status, 0);
  EXPECT_EQ(BoardPicture(1), 0);
  // A missing file: taken, never signalled, and the host is told the source failed; the tool
  // keeps serving and takes the next record.
  std::tie(status, out) = send("3", (dir_ / "missing.lst").string());
  EXPECT_EQ(status, 4) << out;
  EXPECT_EQ(out.rfind("taken, but source failed:", 0), 0u) << out;
  EXPECT_TRUE(tool_->Running());
  std::tie(status, out) = send("1", "7");  // no such camera
  EXPECT_EQ(status, 4) << out;
  std::tie(status, out) = send("3", ListFile());
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(Signal(1).status, 0);
  EXPECT_EQ(BoardPicture(1), 0);
}

// A movie whose frame n is an even grey of 40 + 30 * n, so each frame is told apart after
// compression.
std::string GreyMovie(const fs::path& dir, int frames) {
  const fs::path movie = dir / "grey.avi";
  const std::string command =
      std::string(LUMORA_FFMPEG) + " -v error -y -f lavfi -i color=c=black:s=16x16:r=5 -frames:v " +
      std::to_string(frames) + " -vf \"geq=lum='40+30*N':cb=128:cr=128\" -c:v mpeg4 -q:v 1 -g 1 '" +
      movie.string() + "'";
  return std::system(command.c_str()) == 0 ? movie.string() : std::string();
}

TEST_F(StandbyEndToEndTest, MovieAtItsEndRewindsWhenLooping) {
  const std::string movie = GreyMovie(dir_, 4);
  ASSERT_FALSE(movie.empty());
  Launch("2", movie, "0");
  std::vector<int> frames;
  std::vector<int> statuses;
  for (int i = 0; i < 7; ++i) {
    statuses.push_back(Signal(1).status);
    frames.push_back(BoardFrame());
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0, 1, 2})) << tool_->Stderr();
  EXPECT_EQ(statuses, std::vector<int>(7, 0));
}

// A fetch request with no shared block restarts stand-by with the record the tool already has:
// the list starts again at its first picture, and the host's event is signalled.
TEST_F(StandbyEndToEndTest, FetchWithoutSharedBlockRestartsTheCurrentRecord) {
  Launch("3", ListFile(), "0");
  ASSERT_EQ(event_.Wait(10000), platform::WaitResult::kSignalled);
  EXPECT_EQ(Signal(1).status, 0);
  EXPECT_EQ(Signal(1).status, 0);
  EXPECT_EQ(BoardPicture(1), 1);
  ASSERT_EQ(platform::PostFetchRecord("Lumora2"), platform::ControlResult::kDone);
  EXPECT_EQ(event_.Wait(10000), platform::WaitResult::kSignalled) << tool_->Stderr();
  EXPECT_EQ(Signal(1).status, 0);
  EXPECT_EQ(BoardPicture(1), 0);
}

// ---- Pictures reach the board upright, and a failed picture still answers its signal ----

// A kSide x kSide bitmap whose upper half is `top` and lower half `bottom`, at 24 or 8 bits per
// pixel.
void WriteTwoGreyBitmap(const fs::path& path, int bits, std::uint8_t top, std::uint8_t bottom) {
  testing::WriteGreyRowsBitmap(path, kSide, kSide, bits,
                               [=](int y) { return y < kSide / 2 ? top : bottom; });
}

class StandbyPicturesEndToEndTest : public StandbyEndToEndTest {
 protected:
  // A list of the given picture files, in order.
  std::string ListOf(const std::vector<fs::path>& pictures) {
    const fs::path list = dir_ / "named.lst";
    std::ofstream out(list, std::ios::binary);
    out << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=" << pictures.size() << "\r\n";
    for (const fs::path& picture : pictures)
      out << picture.string() << "\r\n";
    return list.string();
  }
  // The grey of the top-left and of the bottom-left pixel of board image `image`, as the board
  // holds it (its first row is the top); -1 each when it cannot be read.
  std::pair<int, int> TopAndBottomGrey(int image) {
    const fs::path out = dir_ / "dump.pgm";
    if (emulator_
            .Tool("dump --board 0 --image " + std::to_string(image) + " '" + out.string() + "'")
            .status != 0)
      return {-1, -1};
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    std::vector<std::uint8_t> pixels((std::istreambuf_iterator<char>(in)), {});
    if (magic != "P5" || width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
      return {-1, -1};
    return {pixels[0], pixels[static_cast<std::size_t>(width) * (height - 1)]};
  }
};

TEST_F(StandbyPicturesEndToEndTest, PicturesOfEveryFormatReachTheBoardUpright) {
  WriteTwoGreyBitmap(dir_ / "upright24.bmp", 24, 220, 40);
  WriteTwoGreyBitmap(dir_ / "upright8.bmp", 8, 180, 80);
  WriteTwoGreyBitmap(dir_ / "for_png.bmp", 24, 140, 20);
  const std::string convert = std::string(LUMORA_FFMPEG) + " -v error -y -i '" +
                              (dir_ / "for_png.bmp").string() + "' '" +
                              (dir_ / "upright.png").string() + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  Launch("3", ListOf({dir_ / "upright24.bmp", dir_ / "upright8.bmp", dir_ / "upright.png"}), "0");
  std::vector<std::pair<int, int>> served;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Signal(1).status, 0);
    served.push_back(TopAndBottomGrey(1));
  }
  EXPECT_EQ(served, (std::vector<std::pair<int, int>>{{220, 40}, {180, 80}, {140, 20}}))
      << tool_->Stderr();
}

// A picture that cannot be read after an advance: the signal is answered, the picture before it
// stays served, and the list then moves past it.
TEST_F(StandbyPicturesEndToEndTest, APictureFailureAfterAnAdvanceStillAnswersTheSignal) {
  Launch("3",
         ListOf({pictures_ / "p0.bmp", pictures_ / "p1.bmp", dir_ / "missing.bmp",
                 pictures_ / "p3.bmp"}),
         "0");
  std::vector<int> pictures;
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) {
    statuses.push_back(Signal(1).status);
    pictures.push_back(BoardPicture(1));
  }
  EXPECT_EQ(pictures, (std::vector<int>{0, 1, 1, 3})) << tool_->Stderr();
  EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_NE(tool_->Stderr().find("missing.bmp"), std::string::npos);
  EXPECT_TRUE(tool_->Running());
}

// A movie of four frames (GreyMovie) in stand-by, moved as the stored capture settings say.
struct MovieSequenceCase {
  const char* name;
  const char* loop_mode;
  int capture_mode;
  int frame_step;
  std::vector<int> frames;  // the frame each signal wrote
  std::vector<int> statuses;
};

void PrintTo(const MovieSequenceCase& c, std::ostream* os) {
  *os << c.name << " (loop_mode " << c.loop_mode << ", CaptureMode " << c.capture_mode
      << ", FrameStep " << c.frame_step << ")";
}

class MovieSequenceEndToEndTest : public StandbyPicturesEndToEndTest,
                                  public ::testing::WithParamInterface<MovieSequenceCase> {};

TEST_P(MovieSequenceEndToEndTest, FramesReachTheBoardAsTheCaptureSettingsSay) {
  const MovieSequenceCase& c = GetParam();
  StoreCaptureSettings(c.capture_mode, c.frame_step);
  const std::string movie = GreyMovie(dir_, 4);
  ASSERT_FALSE(movie.empty());
  Launch("2", movie, c.loop_mode);
  std::vector<int> frames;
  std::vector<int> statuses;
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    statuses.push_back(Signal(1).status);
    frames.push_back(BoardFrame());
  }
  EXPECT_EQ(frames, c.frames) << tool_->Stderr();
  EXPECT_EQ(statuses, c.statuses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieSequenceEndToEndTest,
    ::testing::Values(
        MovieSequenceCase{"CaptureOnlyStays", "0", 2, 1, {0, 0, 0}, {0, 0, 0}},
        // From the last frame on every signal is answered 1, and the last frame is written.
        MovieSequenceCase{"StopAtEnd", "1", 0, 1, {0, 1, 2, 3, 3}, {0, 0, 0, 1, 1}},
        MovieSequenceCase{"SeekTwoLoops", "0", 1, 2, {0, 2, 3, 0, 2}, {0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<MovieSequenceCase>& p) { return std::string(p.param.name); });

// ---- end of the pictures block ----

// The journal's lines once `count` are written (the writer runs beside the answers).
std::vector<nlohmann::json> JournalLines(const fs::path& journal, std::size_t count) {
  std::vector<nlohmann::json> lines;
  Eventually([&] {
    lines.clear();
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);)
      lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines.size() >= count;
  });
  return lines;
}

// "2026-12-15T23:38:56.123456Z": UTC, ISO 8601, six digits of the second's fraction.
bool IsUtcTimeWithMicroseconds(const std::string& text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddddddZ";
  if (text.size() != kShape.size())
    return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
      return false;
  }
  return true;
}

// The picture number of a journal entry's file ("…/p7.bmp" is 7), -1 for another name.
int PictureOfFile(const std::string& file) {
  const std::string name = fs::path(file).filename().string();
  int number = -1;
  return std::sscanf(name.c_str(), "p%d.bmp", &number) == 1 ? number : -1;
}

// Three signals for image 5 with its element images 105 and 205, FrameStep 3 on a list of ten:
// the journal names, for each image, the picture that board memory holds after that signal.
TEST_F(StandbyEndToEndTest, JournalNamesThePictureEveryImageReceived) {
  StoreCaptureSettings(0, 3);
  const fs::path journal = dir_ / "served.jsonl";
  ::setenv("LUMORA2_JOURNAL", journal.c_str(), 1);
  const std::string list = ListFile();
  Launch("3", list, "0");
  std::vector<std::map<int, int>> on_board;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Signal(5).status, 0) << tool_->Stderr();
    on_board.push_back({{5, BoardPicture(5)}, {105, BoardPicture(105)}, {205, BoardPicture(205)}});
  }
  // What the stand-by rules give: each element one step of 3 further, looping after 9.
  const std::vector<std::map<int, int>> expected = {
      {{5, 0}, {105, 3}, {205, 6}}, {{5, 9}, {105, 0}, {205, 3}}, {{5, 6}, {105, 9}, {205, 0}}};
  EXPECT_EQ(on_board, expected);
  const std::vector<nlohmann::json> lines = JournalLines(journal, 3);
  ASSERT_EQ(lines.size(), 3u);
  int previous_task = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json& line = lines[i];
    ASSERT_TRUE(line.is_object()) << i;
    std::map<int, int> journalled;
    for (const auto& picture : line["pictures"]) {
      journalled[picture["image_id"].get<int>()] = PictureOfFile(picture["file"]);
      EXPECT_EQ(picture["list_index"].get<int>(), PictureOfFile(picture["file"]));
      EXPECT_EQ(picture["result"], 0);
    }
    EXPECT_EQ(journalled, on_board[i]) << line.dump();
    EXPECT_TRUE(IsUtcTimeWithMicroseconds(line["time"].get<std::string>())) << line.dump();
    EXPECT_EQ(line["board"], 0);
    EXPECT_GT(line["task_id"].get<int>(), previous_task);
    previous_task = line["task_id"].get<int>();
    EXPECT_EQ(line["image_id"], 5);
    EXPECT_EQ(line["source"]["type"], "list");
    EXPECT_EQ(line["source"]["name"], list);
    EXPECT_EQ(line["status"], 0);
    EXPECT_EQ(line["error"], 0);
    EXPECT_GE(line["latency_us"].get<std::int64_t>(), 0);
  }
}

// A picture that cannot be read in host stand-by leaves the one before it on show: the journal
// names that picture, which the board received, not the file that failed.
TEST_F(StandbyEndToEndTest, JournalNamesThePictureWrittenWhenTheNextCannotBeRead) {
  const fs::path journal = dir_ / "served.jsonl";
  ::setenv("LUMORA2_JOURNAL", journal.c_str(), 1);
  std::ofstream(dir_ / "broken.bmp") << "not a picture";
  const fs::path list = dir_ / "broken.lst";
  std::ofstream(list, std::ios::binary) << "[VIEW SPEED]\r\n0100\r\n[BMP LIST]\r\nNum of list=3\r\n"
                                        << (pictures_ / "p0.bmp").string() << "\r\n"
                                        << (dir_ / "broken.bmp").string() << "\r\n"
                                        << (pictures_ / "p2.bmp").string() << "\r\n";
  Launch("3", list.string(), "0");
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(Signal(1).status, -1) << tool_->Stderr();
  // p0, then p0 again (the broken picture is not shown), then p2.
  const std::vector<nlohmann::json> lines = JournalLines(journal, 3);
  ASSERT_EQ(lines.size(), 3u);
  std::vector<int> journalled;
  for (const nlohmann::json& line : lines) {
    ASSERT_EQ(line["pictures"].size(), 1u) << line.dump();
    journalled.push_back(PictureOfFile(line["pictures"][0]["file"]));
    EXPECT_EQ(line["pictures"][0]["list_index"].get<int>(), journalled.back()) << line.dump();
  }
  EXPECT_EQ(journalled, (std::vector<int>{0, 0, 2}));
}

// A journal that cannot be written is reported once; every signal is still served.
TEST_F(StandbyEndToEndTest, JournalOnAFullDiskIsReportedOnceAndServingGoesOn) {
  ::setenv("LUMORA2_JOURNAL", "/dev/full", 1);
  Launch("3", ListFile(), "0");
  const std::string report = "Journal /dev/full: ";
  auto reports = [&] {
    const std::string err = tool_->Stderr();
    int count = 0;
    for (std::size_t at = err.find(report); at != std::string::npos; at = err.find(report, at + 1))
      ++count;
    return count;
  };
  int served = 0;
  std::vector<int> pictures;
  // The writer fails beside the answers; its report comes with a later answer.
  ASSERT_TRUE(Eventually(
      [&] {
        EXPECT_EQ(Signal(1).status, 0);
        pictures.push_back(BoardPicture(1));
        ++served;
        return reports() > 0;
      },
      50))
      << tool_->Stderr();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Signal(1).status, 0);
    pictures.push_back(BoardPicture(1));
  }
  std::vector<int> expected;
  for (int i = 0; i < served + 3; ++i)
    expected.push_back(i % 10);
  EXPECT_EQ(pictures, expected);
  EXPECT_EQ(reports(), 1) << tool_->Stderr();
}

// `lumora2-host status` as a script reads it.
struct HostStatus {
  int exit_status = -1;
  std::string out;
  std::string err;
  nlohmann::json json;
};

class StatusEndToEndTest : public StandbyEndToEndTest {
 protected:
  HostStatus Status(std::vector<std::string> options) {
    std::vector<std::string> arguments{LUMORA2_HOST_PATH, "status", "--timeout", "10000"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Process host(dir_, arguments);
    HostStatus status;
    status.exit_status = host.Wait();
    status.out = host.Stdout();
    status.err = host.Stderr();
    status.json = nlohmann::json::parse(status.out, nullptr, false);
    return status;
  }
};

TEST_F(StatusEndToEndTest, ServingToolTellsWhereItStandsAndWhatItAnswered) {
  StoreCaptureSettings(0, 3);
  const fs::path journal = dir_ / "served.jsonl";
  ::setenv("LUMORA2_JOURNAL", journal.c_str(), 1);
  const std::string list = ListFile();
  Launch("3", list, "0");
  ASSERT_EQ(Signal(1).status, 0);
  ASSERT_EQ(Signal(1).status, 0);
  const HostStatus status = Status({"--board", "0", "--json"});
  ASSERT_EQ(status.exit_status, 0) << status.err;
  const nlohmann::json& json = status.json;
  ASSERT_TRUE(json.is_object()) << status.out;
  EXPECT_EQ(json["board"], 0);
  EXPECT_EQ(json["mode"], "list");
  EXPECT_EQ(json["wakeup_mode"], 2);
  EXPECT_EQ(json["source"]["type"], "list");
  EXPECT_EQ(json["source"]["name"], list);
  EXPECT_EQ(json["position"]["current"], 6);  // two signals, three pictures a step
  EXPECT_EQ(json["position"]["last"], 9);
  EXPECT_EQ(PictureOfFile(json["position"]["picture"]), 6);
  EXPECT_EQ(json["capture"]["capture_mode"], 0);
  EXPECT_EQ(json["capture"]["frame_step"], 3);
  EXPECT_EQ(json["capture"]["input_fixed"], false);
  EXPECT_EQ(json["answered"], 2);
  EXPECT_GT(json["answers_per_second"].get<double>(), 0.0);
  EXPECT_EQ(json["last_answer"]["status"], 0);
  EXPECT_EQ(json["last_answer"]["error"], 0);
  EXPECT_EQ(json["journal"], journal.string());
  // The text form says the same for a person.
  const HostStatus text = Status({"--board", "0"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(text.out.find("WakeupMode 2"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("answered     2"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("journal      " + journal.string()), std::string::npos) << text.out;
}

// A journal that is a pipe nobody reads, or whose reader stopped reading, never holds the
// tool: every signal is answered, the records it could not write are counted, reported once and
// shown in the status, and a close request ends the tool.
TEST_F(StatusEndToEndTest, AJournalPipeNobodyReadsNeverHoldsTheTool) {
  for (const bool reader_stops : {false, true}) {
    SCOPED_TRACE(reader_stops ? "a reader that stops reading" : "no reader");
    const fs::path pipe = dir_ / (reader_stops ? "stalled.fifo" : "unread.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader takes nothing: 400 records are more than the pipe holds.
    const int reader = reader_stops ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ::setenv("LUMORA2_JOURNAL", pipe.c_str(), 1);
    Launch("3", ListFile(), "0");
    const auto served = emulator_.Tool("--timeout 20000 signal --board 0 --image 1 --count 400");
    EXPECT_EQ(served.status, 0) << served.output;
    int answered = 0;
    for (std::size_t at = served.output.find("status 0 error 0"); at != std::string::npos;
         at = served.output.find("status 0 error 0", at + 1))
      ++answered;
    EXPECT_EQ(answered, 400);
    std::uint64_t lost = 0;
    EXPECT_TRUE(Eventually(
        [&] {
          const HostStatus status = Status({"--board", "0", "--json"});
          lost = status.json.value("journal_lost", std::uint64_t{0});
          return lost > 0;
        },
        500));
    EXPECT_LE(lost, 400u);
    // The text form reads the host library's struct: the count is there too.
    const HostStatus text = Status({"--board", "0"});
    unsigned long long lost_in_text = 0;
    const std::size_t journal_at = text.out.find("journal      " + pipe.string() + " (");
    ASSERT_NE(journal_at, std::string::npos) << text.out;
    EXPECT_EQ(std::sscanf(text.out.c_str() + journal_at + 14 + pipe.string().size(),
                          "(%llu records lost)", &lost_in_text),
              1)
        << text.out;
    EXPECT_GE(lost_in_text, lost);
    const auto closed = emulator_.Tool("--timeout 20000 close-request --board 0");
    EXPECT_NE(closed.output.find("status 0 error 0"), std::string::npos) << closed.output;
    EXPECT_EQ(tool_->Wait(), 0);
    const std::string err = tool_->Stderr();
    const std::string report = "Journal " + pipe.string() + ": ";
    const std::size_t first = err.find(report);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(report, first + 1), std::string::npos) << err;
    if (reader >= 0)
      ::close(reader);
  }
}

TEST_F(StatusEndToEndTest, ToolInDataPlayIsNotServing) {
  tool_ =
      std::make_unique<Process>(dir_, std::vector<std::string>{LUMORA2_PATH, "--non-interactive"});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }));
  const HostStatus status = Status({"--json"});
  ASSERT_EQ(status.exit_status, 0) << status.err;
  EXPECT_EQ(status.json["wakeup_mode"], 0) << status.out;
  EXPECT_EQ(status.json["source"]["type"], "none");
  EXPECT_EQ(status.json["answered"], 0);
  EXPECT_TRUE(status.json["last_answer"].is_null());
  EXPECT_EQ(status.json["journal"], "");
  const HostStatus text = Status({});
  EXPECT_NE(text.out.find("WakeupMode 0: not in stand-by"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("journal      off"), std::string::npos) << text.out;
}

TEST_F(StatusEndToEndTest, NoToolIsAClearError) {
  for (const auto& options : {std::vector<std::string>{"--board", "0"},
                              std::vector<std::string>{"--board", "3", "--json"}}) {
    const HostStatus status = Status(options);
    EXPECT_EQ(status.exit_status, 2);
    EXPECT_EQ(status.out, "");
    EXPECT_NE(status.err.find("no running lumora2 for board " + options[1]), std::string::npos)
        << status.err;
  }
}

}  // namespace
}  // namespace lumora
