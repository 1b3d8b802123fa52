// A GenICam camera end to end: Aravis's simulated GigE Vision camera (arv-fake-gv-camera-0.8)
// on 127.0.0.1, listed and grabbed by lumora2-inspect, and served to the emulated board by
// lumora2 in stand-by; the camera's process ended mid-run, then started again.
// The in-process fake camera stands in for the tool's own listing where the network one
// cannot run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "support/emulator.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Eventually;
using testing::Process;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr const char* kFakeCamera = "/usr/bin/arv-fake-gv-camera-0.8";
constexpr const char* kMono8 = "17301505";  // GenICam Mono8, 0x01080001, as the store keeps it

// The camera number of the camera whose list entry ends with `name` in `lumora2-inspect
// cameras` output, or -1.
int CameraNumber(const std::string& listing, const std::string& name) {
  const std::string prefix = "デバイス";
  const std::string separator = " : ";
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(separator, prefix.size());
    if (!line.starts_with(prefix) || at == std::string::npos || at == prefix.size())
      continue;
    const std::string number = line.substr(prefix.size(), at - prefix.size());
    if (number.find_first_not_of("0123456789") == std::string::npos &&
        line.substr(at + separator.size()) == name)
      return std::stoi(number);
  }
  return -1;
}

// The pixels of an 8-bit BMP, rows as stored; empty when the file is not one.
std::vector<std::uint8_t> GreyPixels(const fs::path& bmp, int& width, int& height) {
  std::ifstream in(bmp, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 54)
    return {};
  std::uint32_t offset = 0;
  std::int32_t w = 0, h = 0;
  std::uint16_t bits = 0;
  std::memcpy(&offset, bytes.data() + 10, 4);
  std::memcpy(&w, bytes.data() + 18, 4);
  std::memcpy(&h, bytes.data() + 22, 4);
  std::memcpy(&bits, bytes.data() + 28, 2);
  width = w;
  height = h < 0 ? -h : h;
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
  if (bits != 8 || w <= 0 || offset + stride * static_cast<std::size_t>(height) > bytes.size())
    return {};
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    pixels.insert(pixels.end(), bytes.begin() + offset + stride * static_cast<std::size_t>(y),
                  bytes.begin() + offset + stride * static_cast<std::size_t>(y) + w);
  return pixels;
}

// The fake camera's Mono8 pattern: each pixel one more than its left neighbour, modulo 255.
bool IsRamp(const std::vector<std::uint8_t>& pixels, int width, int height) {
  if (pixels.size() != static_cast<std::size_t>(width * height) || width < 2)
    return false;
  for (int y = 0; y < height; ++y)
    for (int x = 1; x < width; ++x)
      if (pixels[static_cast<std::size_t>(y * width + x)] !=
          (pixels[static_cast<std::size_t>(y * width + x - 1)] + 1) % 255)
        return false;
  return true;
}

class GenicamEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    testing::KeepChildrenIn(dir_);
    const std::string name = "lumora2-e2e-genicam-" + std::to_string(::getpid());
    event_name_ = std::u16string(name.begin(), name.end());
    ASSERT_TRUE(platform::HostEvent::Create(event_name_, event_));
    ASSERT_TRUE(
        emulator_.Start({"--boards", "0", "--images",
                         "1:" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":0"}));
    // The camera is opened in Mono8, the format the stand-by settings stored.
    std::ofstream(dir_ / "machine.ini", std::ios::binary)
        << "[SOFTWARE]\nTORVANE\\KT410SYS\\TOOLS\\Lumora2\\B000\\SubType=" << kMono8 << "\n";
  }
  void TearDown() override {
    if (tool_ && tool_->Running()) {
      tool_->Kill(SIGTERM);
      tool_->Wait();
    }
    platform::HostEvent::Unlink(event_name_);
    ::unsetenv("LUMORA2_GENICAM_FAKE");
  }

  // Starts the simulated GigE Vision camera on the loopback interface; false (with the reason
  // in `why`) when it cannot run here.
  bool StartFakeCamera(std::string& why) {
    if (::access(kFakeCamera, X_OK) != 0) {
      why = std::string(kFakeCamera) + " is not installed (aravis-tools)";
      return false;
    }
    fake_ =
        std::make_unique<Process>(dir_, std::vector<std::string>{kFakeCamera, "-i", "127.0.0.1"});
    // Ready once the tool's listing finds it.
    std::string listing;
    const bool found = Eventually(
        [&] {
          if (!fake_->Running())
            return true;
          listing = Inspect({"cameras"});
          return CameraNumber(listing, "Aravis Fake (GV01)") >= 0;
        },
        100);
    if (!found || !fake_->Running()) {
      why = "the simulated camera did not answer on 127.0.0.1: " + fake_->Stderr() + listing;
      return false;
    }
    camera_ = CameraNumber(listing, "Aravis Fake (GV01)");
    return true;
  }

  std::string Inspect(const std::vector<std::string>& arguments, int* status = nullptr) {
    std::vector<std::string> argv = {LUMORA2_INSPECT_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process inspect(dir_, argv);
    const int exit_status = inspect.Wait();
    if (status != nullptr)
      *status = exit_status;
    return inspect.Stdout() + inspect.Stderr();
  }

  std::string EventName() const { return std::string(event_name_.begin(), event_name_.end()); }

  // Raises one task signal for image 1; the answer's status (-1: none came).
  int Signal(int timeout_ms = 20000) {
    const auto result =
        emulator_.Tool("--timeout " + std::to_string(timeout_ms) + " signal --board 0 --image 1");
    int task = 0, status = -1, error = 0;
    if (std::sscanf(result.output.c_str(), "task %d status %d error %d", &task, &status, &error) !=
        3)
      return -1000;
    return status;
  }

  std::vector<std::uint8_t> BoardImage() {
    const fs::path out = dir_ / "dump.bmp";
    if (emulator_.Tool("dump --board 0 --image 1 '" + out.string() + "'").status != 0)
      return {};
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = GreyPixels(out, width, height);
    return width == kWidth && height == kHeight ? pixels : std::vector<std::uint8_t>{};
  }

  testing::TempDir folder_{"lumora2-e2e-genicam"};
  fs::path dir_;
  std::u16string event_name_;
  platform::HostEvent event_;
  testing::Emulator emulator_;
  std::unique_ptr<Process> fake_;
  std::unique_ptr<Process> tool_;
  int camera_ = -1;
};

TEST_F(GenicamEndToEndTest, InspectListsAndGrabsTheInProcessFakeCamera) {
  ::setenv("LUMORA2_GENICAM_FAKE", "1", 1);
  int status = -1;
  const std::string listing = Inspect({"cameras"}, &status);
  ASSERT_EQ(status, 0) << listing;
  const int number = CameraNumber(listing, "Aravis Fake (1)");
  ASSERT_GE(number, 0) << listing;
  EXPECT_NE(listing.find("  id: genicam:Fake_1\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  size range: 1x1 to 2048x2048, steps 1 and 1\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("  Mono8 (0x01080001): 2048x2048,"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  BayerRG8 (0x01080009):"), std::string::npos) << listing;

  // By its id: the list may change between two runs (another GigE Vision camera answering).
  const fs::path out = dir_ / "frame.bmp";
  const std::string grabbed = Inspect(
      {"camera", "genicam:Fake_1", "--size", "64x48", "--format", "Mono8", "--out", out.string()},
      &status);
  ASSERT_EQ(status, 0) << grabbed;
  for (const char* line :
       {"  id: Fake_1\n", "  model: Fake\n", "  PixelFormat: Mono8\n", "  AcquisitionFrameRate: ",
        "  ExposureTime: ", "  Gain: ", ": 64x48, 24 bits, 9216 pixel bytes\n"})
    EXPECT_NE(grabbed.find(line), std::string::npos) << line << " in\n" << grabbed;
  EXPECT_EQ(fs::file_size(out), 54u + 9216u);

  // A format the camera does not offer: the size warning, and its current format is grabbed.
  const std::string other = Inspect(
      {"camera", "genicam:Fake_1", "--size", "64x48", "--format", "YUY2", "--out", out.string()},
      &status);
  EXPECT_EQ(status, 0) << other;
  EXPECT_NE(other.find("幅:64, 高さ:48 には設定できません！"), std::string::npos) << other;
}

TEST_F(GenicamEndToEndTest, StandbyServesTheSimulatedGigECameraAndSurvivesItsEnd) {
  std::string why;
  if (!StartFakeCamera(why))
    GTEST_SKIP() << why;

  const std::string listing = Inspect({"cameras"});
  EXPECT_NE(listing.find("  id: genicam:Aravis-Fake-GV01\n"), std::string::npos) << listing;

  tool_ = std::make_unique<Process>(
      dir_, std::vector<std::string>{LUMORA2_PATH, "--non-interactive", "0", "1",
                                     std::to_string(camera_), "0", "0", "0", std::to_string(kWidth),
                                     std::to_string(kHeight), EventName()});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2"); }))
      << tool_->Stderr();

  // 100 signals, each answered with a frame of the camera's pattern; the frames move on.
  int served = 0;
  int ramps = 0;
  std::set<int> first_pixels;
  for (int i = 0; i < 100; ++i) {
    served += Signal() == 0 ? 1 : 0;
    const std::vector<std::uint8_t> image = BoardImage();
    if (IsRamp(image, kWidth, kHeight)) {
      ++ramps;
      first_pixels.insert(image[0]);
    }
  }
  EXPECT_EQ(served, 100) << tool_->Stderr();
  EXPECT_EQ(ramps, 100);
  EXPECT_GT(first_pixels.size(), 1u);

  // The camera's process ends: answers keep coming, and once the tool sees the camera gone
  // they report the failed write, as for an unplugged V4L2 camera.
  fake_->Kill(SIGKILL);
  fake_->Wait();
  int failed_at = -1;
  for (int i = 0; i < 60 && failed_at < 0; ++i) {
    const int status = Signal();
    ASSERT_NE(status, -1000) << "no answer after the camera ended: " << tool_->Stderr();
    if (status != 0)
      failed_at = i;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_GE(failed_at, 0) << tool_->Stderr();
  EXPECT_NE(Signal(), 0);
  EXPECT_TRUE(tool_->Running());
  EXPECT_NE(tool_->Stderr().find(std::strerror(ENODEV)), std::string::npos) << tool_->Stderr();

  // The camera is back: a host's record takes it again.
  ASSERT_TRUE(StartFakeCamera(why)) << why;
  Process host(dir_, {LUMORA2_HOST_PATH, "send", "--timeout", "20000", "0", "1",
                      std::to_string(camera_), "0", "0", "0", std::to_string(kWidth),
                      std::to_string(kHeight), EventName() + "-send"});
  EXPECT_EQ(host.Wait(), 0) << host.Stdout() << tool_->Stderr();
  EXPECT_EQ(Signal(), 0) << tool_->Stderr();
  EXPECT_TRUE(IsRamp(BoardImage(), kWidth, kHeight));
}

}  // namespace
}  // namespace lumora
