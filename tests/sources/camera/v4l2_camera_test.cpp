/*
 * Runs the V4L2 camera source against devices held in memory, both through DSFunctionCam and
 * directly on an opened device. The fixture puts empty files in a temporary folder and registers
 * devices under matching names; enumeration walks the folder, and the fake's Open looks up the
 * file name. From there each ioctl, poll and mmap works on the FakeDevice behind the descriptor,
 * which also holds its format, buffers and streaming flag. Tests drive the camera in the order
 * Init, Connect, Run, Release, then read the fake's open descriptors and mapping count to see what
 * was let go.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/ds_function_cam.h"
#include "sources/camera/v4l2_camera.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kYuyv = FourCc('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kMjpg = FourCc('M', 'J', 'P', 'G');
constexpr std::uint32_t kNv12 = FourCc('N', 'V', '1', '2');
constexpr std::uint32_t kBgr3 = FourCc('B', 'G', 'R', '3');
constexpr std::uint32_t kRowPadding = 64;  // the fake pads every YUYV row, as some drivers do

// Needs at least one size, since VIDIOC_S_FMT falls back to sizes[0]; a stepwise entry needs two,
// because the enumeration reads sizes[0] and sizes[1] without a check.
struct FakeFormat {
  std::uint32_t fourcc;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // discrete sizes
  bool stepwise = false;  // then sizes holds the minimum and the maximum
};

// The state belongs to the device, not to a descriptor, so it outlives Close and a test can still
// read `streaming` after the camera is released. `buffers` and `queued` run in parallel, both
// indexed by the V4L2 buffer index and both rebuilt by VIDIOC_REQBUFS.
struct FakeDevice {
  std::string card;
  bool capture = true;
  std::vector<FakeFormat> formats;
  v4l2_pix_format current{};
  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<bool> queued;
  bool streaming = false;
  std::uint32_t frames = 0;
};

// A V4L2 kernel in memory: enough of the interface for enumeration, formats and mmap streaming.
class FakeKernel final : public V4l2Kernel {
 public:
  // Only the last path component counts, so the temporary folder's location doesn't matter. A file
  // with no registered device, such as videoX, fails with ENOENT.
  int Open(const char* path, int) override {
    const auto found = devices.find(std::filesystem::path(path).filename().string());
    if (found == devices.end()) {
      errno = ENOENT;
      return -1;
    }
    const int fd = next_fd++;
    open_fds[fd] = &found->second;
    return fd;
  }

  int Close(int fd) override { return open_fds.erase(fd) == 1 ? 0 : -1; }

  int Ioctl(int fd, unsigned long request, void* argument) override {
    const auto found = open_fds.find(fd);
    if (found == open_fds.end())
      return Fail(EBADF);
    FakeDevice& d = *found->second;
    // Stopping the stream and giving back buffers still work after unplugging, so teardown can run
    // to its end; everything else reports ENODEV.
    if (unplugged && request != VIDIOC_STREAMOFF && request != VIDIOC_REQBUFS)
      return Fail(ENODEV);
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* caps = static_cast<v4l2_capability*>(argument);
        std::snprintf(reinterpret_cast<char*>(caps->card), sizeof caps->card, "%s", d.card.c_str());
        // The DEVICE_CAPS flag set below tells the caller that device_caps is filled in. A device
        // added with capture false reports video output instead, which is what keeps it off the
        // camera list.
        caps->device_caps =
            (d.capture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_VIDEO_OUTPUT) | V4L2_CAP_STREAMING;
        caps->capabilities = caps->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* description = static_cast<v4l2_fmtdesc*>(argument);
        // EINVAL past the last index is how V4L2 tells a caller that the enumeration is over.
        if (description->index >= d.formats.size())
          return Fail(EINVAL);
        description->pixelformat = d.formats[description->index].fourcc;
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(argument);
        const FakeFormat* format = Find(d, size->pixel_format);
        if (format == nullptr)
          return Fail(EINVAL);
        // A range is a single entry, so only index 0 is answered. The fields go minimum, maximum,
        // step for width and then for height: video0's MJPG gives 160, 1920, 16, 120, 1080, 16.
        if (format->stepwise) {
          if (size->index > 0)
            return Fail(EINVAL);
          size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
          size->stepwise = {format->sizes[0].first,  format->sizes[1].first,  16,
                            format->sizes[0].second, format->sizes[1].second, 16};
          return 0;
        }
        if (size->index >= format->sizes.size())
          return Fail(EINVAL);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {format->sizes[size->index].first, format->sizes[size->index].second};
        return 0;
      }
      case VIDIOC_S_FMT: {
        // The buffers were sized from the current format, so it must not change while they are
        // streaming.
        if (d.streaming)
          return Fail(EBUSY);
        v4l2_pix_format& pix = static_cast<v4l2_format*>(argument)->fmt.pix;
        const FakeFormat* format = Find(d, pix.pixelformat);
        if (format == nullptr)
          format = &d.formats.front();
        bool offered = false;
        for (const auto& [w, h] : format->sizes)
          offered = offered || (w == pix.width && h == pix.height);
        // Like a driver, answer with the nearest thing it can do instead of refusing.
        const auto [width, height] = offered ? std::pair{pix.width, pix.height} : format->sizes[0];
        // The adjusted format is stored and copied back with a success result, so the caller
        // learns of a change only by comparing. Asking video0 for YUYV 333x222 yields 640x480 and
        // 0.
        SetCurrent(d, format->fourcc, width, height);
        pix = d.current;
        return 0;
      }
      case VIDIOC_G_FMT:
        static_cast<v4l2_format*>(argument)->fmt.pix = d.current;
        return 0;
      case VIDIOC_REQBUFS: {
        auto* request_buffers = static_cast<v4l2_requestbuffers*>(argument);
        // At most three buffers are granted, and a count of 0 empties both vectors, which is how
        // V4L2 frees buffers. Mmap hands out pointers into these vectors, so mappings must be
        // dropped before a new request replaces them.
        d.buffers.assign(std::min<std::uint32_t>(request_buffers->count, 3),
                         std::vector<std::uint8_t>(d.current.sizeimage));
        d.queued.assign(d.buffers.size(), false);
        request_buffers->count = static_cast<std::uint32_t>(d.buffers.size());
        return 0;
      }
      case VIDIOC_QUERYBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= d.buffers.size())
          return Fail(EINVAL);
        buffer->length = static_cast<std::uint32_t>(d.buffers[buffer->index].size());
        // The offset is a token, not a position: buffer 2 gets 2 << 20 = 2097152, and Mmap shifts
        // it back by 20 to find index 2.
        buffer->m.offset = buffer->index << 20;
        return 0;
      }
      case VIDIOC_QBUF:
        d.queued.at(static_cast<v4l2_buffer*>(argument)->index) = true;
        return 0;
      case VIDIOC_DQBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        // Takes the lowest queued index, not the one queued longest. A buffer handed out is not
        // filled again until VIDIOC_QBUF returns it; with none queued the call fails with EAGAIN
        // instead of blocking.
        for (std::uint32_t i = 0; i < d.queued.size(); ++i) {
          if (!d.queued[i])
            continue;
          d.queued[i] = false;
          // Every pixel's luma is the frame number (plus 16); rows carry padding.
          std::fill(d.buffers[i].begin(), d.buffers[i].end(), 0xEE);
          // Only width * 2 bytes of each row are written, so the 0xEE fill stays in the padding:
          // at width 320, bytes 0 to 639 are pixels and 640 to 703 are not.
          for (std::uint32_t row = 0; row < d.current.height; ++row) {
            std::uint8_t* p = d.buffers[i].data() + row * d.current.bytesperline;
            for (std::uint32_t col = 0; col < d.current.width * 2; col += 2) {
              // Luma runs from 16 to 215 and starts over at frame 200. It therefore never equals
              // the 0xEE (238) of the padding, and a padding byte that slips into a frame shows
              // up.
              p[col] = static_cast<std::uint8_t>(16 + d.frames % 200);
              p[col + 1] = 128;
            }
          }
          ++d.frames;
          buffer->index = i;
          buffer->bytesused = d.current.sizeimage;
          buffer->flags = 0;
          return 0;
        }
        return Fail(EAGAIN);
      }
      case VIDIOC_STREAMON:
        d.streaming = true;
        return 0;
      case VIDIOC_STREAMOFF:
        d.streaming = false;
        return 0;
      default:
        return Fail(ENOTTY);
    }
  }

  // Ignores the timeout and reports an event after the short sleep, so a capture loop is never
  // held up here for long. Unplugging turns the event into POLLERR.
  int Poll(pollfd* fds, nfds_t, int) override {
    std::this_thread::sleep_for(2ms);  // a frame every few milliseconds
    if (unplugged) {
      fds->revents = POLLERR;
      return 1;
    }
    fds->revents = POLLIN;
    return 1;
  }

  // The length must match what VIDIOC_QUERYBUF reported. The pointer leads straight into the
  // device's buffer, so what VIDIOC_DQBUF writes is visible to the caller without a copy.
  void* Mmap(std::size_t length, int fd, off_t offset) override {
    FakeDevice& d = *open_fds.at(fd);
    const auto index = static_cast<std::size_t>(offset >> 20);
    if (index >= d.buffers.size() || d.buffers[index].size() != length) {
      errno = EINVAL;
      return MAP_FAILED;
    }
    ++mapped;
    return d.buffers[index].data();
  }

  int Munmap(void*, std::size_t) override {
    --mapped;
    return 0;
  }

  std::map<std::string, FakeDevice> devices;  // by file name
  // The pointers stay valid when more devices are added, because std::map does not move its
  // elements.
  std::map<int, FakeDevice*> open_fds;
  // Numbers are not reused, so a descriptor used after Close fails with EBADF instead of reaching
  // another device.
  int next_fd = 100;
  // Mmap calls less Munmap calls; 0 after Release means that no mapping leaked.
  int mapped = 0;
  // Atomic so that a test can set it while another thread is inside Poll or Ioctl.
  std::atomic<bool> unplugged{false};

 private:
  static int Fail(int error) {
    errno = error;
    return -1;
  }
  static const FakeFormat* Find(const FakeDevice& d, std::uint32_t fourcc) {
    for (const FakeFormat& format : d.formats) {
      if (format.fourcc == fourcc)
        return &format;
    }
    return nullptr;
  }
  static void SetCurrent(FakeDevice& d, std::uint32_t fourcc, std::uint32_t width,
                         std::uint32_t height) {
    d.current = v4l2_pix_format{};
    d.current.width = width;
    d.current.height = height;
    d.current.pixelformat = fourcc;
    // YUYV at 320x240 gives 320 * 2 + 64 = 704 bytes a row and 168960 a frame. Other formats get
    // no row length and three bytes per pixel.
    d.current.bytesperline = fourcc == kYuyv ? width * 2 + kRowPadding : 0;
    d.current.sizeimage = fourcc == kYuyv ? d.current.bytesperline * height : width * height * 3;
  }

 public:
  void Add(const std::string& name, const std::string& card, bool capture,
           std::vector<FakeFormat> formats) {
    FakeDevice& added = devices[name];
    added.card = card;
    added.capture = capture;
    added.formats = std::move(formats);
    SetCurrent(added, kYuyv, 640, 480);
  }
};

class V4l2CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.path();
    ASSERT_FALSE(folder.empty());
    // videoX and media0 have no device in the kernel, so they must not show up in a listing.
    for (const char* name : {"video0", "video1", "video2", "video10", "videoX", "media0"})
      std::ofstream(folder / name) << "";
    kernel.Add("video0", "Fake Cam A", true,
               {{kYuyv, {{640, 480}, {320, 240}}},
                {kMjpg, {{160, 120}, {1920, 1080}}, true},
                {kNv12, {{640, 480}}},
                {kBgr3, {{640, 480}}}});
    kernel.Add("video1", "Fake Output", false, {{kYuyv, {{640, 480}}}});
    kernel.Add("video2", "Fake Cam B", true, {{kYuyv, {{640, 480}}}});
    // Sorted as text, video10 would come before video2; this device shows that the order follows
    // the number.
    kernel.Add("video10", "Fake Cam C", true, {{kYuyv, {{640, 480}}}});
  }

  // The callback holds `this` and reads folder and kernel when it is called, so the fixture must
  // outlive the camera that uses it.
  CameraEnumerator Enumerator() {
    return [this](CameraEntries& entries) {
      AppendV4l2Cameras(entries, folder, kernel);
      return 0;
    };
  }

  testing::TempDir temp{"lumora2-v4l2-fake"};
  std::filesystem::path folder;
  FakeKernel kernel;
  testing::RecordingMessagePort messages;
};

TEST_F(V4l2CameraTest, ListsCaptureDevicesByDeviceNumber) {
  DSFunctionCam camera(messages, Enumerator());
  ASSERT_EQ(camera.Init(), 0);
  const std::vector<std::string> names = camera.EnumerateDevices();
  // The number shown is the position in the list, not the device's own: with video1 left out,
  // video2 becomes 1 and video10 becomes 2.
  EXPECT_EQ(names, (std::vector<std::string>{"デバイス0 : Fake Cam A", "デバイス1 : Fake Cam B",
                                             "デバイス2 : Fake Cam C"}));
  EXPECT_TRUE(kernel.open_fds.empty());  // the listing keeps nothing open
}

TEST_F(V4l2CameraTest, ListsFormatsWithTheirCodesAndSizes) {
  DSFunctionCam camera(messages, Enumerator());
  ASSERT_EQ(camera.Init(), 0);
  CameraFormatTable table;
  ASSERT_EQ(camera.EnumerateFormats(0, table), 0);
  ASSERT_EQ(table.group_count, 4);
  EXPECT_EQ(table.groups[0].subtype, camera_subtype::kYuy2);
  EXPECT_EQ(table.groups[0].size_count, 2);
  EXPECT_EQ(table.groups[0].sizes[1].width, 320);
  EXPECT_EQ(table.groups[1].subtype, camera_subtype::kMjpg);
  ASSERT_EQ(table.groups[1].size_count, 2);  // the two ends of the range
  EXPECT_EQ(table.groups[1].sizes[0].width, 160);
  EXPECT_EQ(table.groups[1].sizes[1].height, 1080);
  // NV12 stays in the table although its subtype has no name.
  EXPECT_EQ(FindSubtypeName(table.groups[2].subtype), "unknown");
  EXPECT_EQ(FindSubtypeName(table.groups[3].subtype), "RGB24");
  EXPECT_TRUE(kernel.open_fds.empty());
}

TEST_F(V4l2CameraTest, AFormatTheDriverAdjustsIsRefused) {
  int error = 0;
  std::unique_ptr<CameraDevice> device = OpenV4l2Camera(folder / "video0", error, kernel);
  ASSERT_NE(device, nullptr);
  // The fake answers this request with success and 640x480, so the EINVAL comes from the camera
  // code noticing the difference.
  EXPECT_EQ(device->SetFormat({333, 222, camera_subtype::kYuy2, kYuyv}), EINVAL);
  EXPECT_EQ(device->SetFormat({320, 240, camera_subtype::kYuy2, kYuyv}), 0);
  CameraFormat current;
  ASSERT_EQ(device->CurrentFormat(current), 0);
  EXPECT_EQ(current, (CameraFormat{320, 240, camera_subtype::kYuy2, kYuyv}));
}

// The inner scope destroys the camera before the last check, so a message shown by its destructor
// would be caught too.
TEST_F(V4l2CameraTest, StreamsPaddedRowsIntoFramesAndCleansUp) {
  {
    DSFunctionCam camera(messages, Enumerator());
    camera.SetSettings({camera_subtype::kYuy2, 1, CompressRange::kOff, {}});
    ASSERT_EQ(camera.Init(), 0);
    ASSERT_EQ(camera.Connect(0, 320, 240), 0);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(camera.Run(), 0);
    EXPECT_EQ(kernel.mapped, 3);
    ASSERT_TRUE(camera.WaitForFrameAfter(1, 5s));
    const std::shared_ptr<const CameraSample> frame = camera.CurrentFrame();
    const std::span<const std::uint8_t> bytes = frame->bytes();
    // 153600 bytes, against 168960 in the device's padded buffer.
    ASSERT_EQ(bytes.size(), 320u * 240u * 2u);
    // The padding is gone: every luma byte is the same, every chroma byte 128.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      ASSERT_EQ(bytes[i], bytes[0]) << i;
      ASSERT_EQ(bytes[i + 1], 128) << i;
    }
    camera.Release();
    EXPECT_EQ(kernel.mapped, 0);
    EXPECT_TRUE(kernel.open_fds.empty());
    EXPECT_FALSE(kernel.devices["video0"].streaming);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(V4l2CameraTest, AnUnpluggedCameraReportsTheSystemsTextAndLetsGo) {
  DSFunctionCam camera(messages, Enumerator());
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 640, 480), 0);
  ASSERT_EQ(camera.Run(), 0);
  // Waits for a first frame so that the camera is lost in mid-stream, not before it has delivered
  // anything.
  ASSERT_TRUE(camera.WaitForFrameAfter(0, 5s));
  kernel.unplugged = true;
  camera.WaitForFrameAfter(~std::uint64_t{0} - 1, 5s);  // returns when the stream has ended

  const std::filesystem::path path = folder / "gone.bmp";
  // With the stream ended by the lost device, saving must fail, leave no file behind and show
  // exactly one message.
  EXPECT_EQ(camera.SaveFrame(path), -1);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Lumora2 Error");
  EXPECT_EQ(messages.shown[0].text, std::strerror(ENODEV));
  // Release must still unmap and close everything although the device is gone.
  camera.Release();
  EXPECT_EQ(kernel.mapped, 0);
  EXPECT_TRUE(kernel.open_fds.empty());
}

}  // namespace
}  // namespace lumora
