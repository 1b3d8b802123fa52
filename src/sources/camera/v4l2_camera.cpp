/*
 * Finds V4L2 capture devices and streams frames from them through memory-mapped kernel buffers.
 * AppendV4l2Cameras probes the videoN nodes and stores an open function for each usable one, which
 * later calls OpenV4l2Camera to get a V4l2Camera owning its own descriptor. A format is set before
 * streaming; StartStreaming then records it, maps the buffers and queues them, NextFrame lends one
 * at a time to the caller, and StopStreaming unmaps them. Device calls go through V4l2Kernel, and
 * failures travel as errno values, with 0 for success.
 */
#include "sources/camera/v4l2_camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "sources/camera/camera_pixel_formats.h"

namespace lumora {
namespace {

// Only a request: the driver may grant another number, so StartStreaming loops over the count it
// gets back.
constexpr std::uint32_t kBufferCount = 4;

class SystemKernel final : public V4l2Kernel {
 public:
  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int Close(int fd) override { return ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument);
  }
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    return ::poll(fds, count, timeout_ms);
  }
  void* Mmap(std::size_t length, int fd, off_t offset) override {
    // The mapping has to be shared, or the driver's writes into the buffer would not be seen here.
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  }
  int Munmap(void* address, std::size_t length) override { return ::munmap(address, length); }
};

// Retries a call the kernel interrupted; 0 or errno.
int Ioctl(V4l2Kernel& kernel, int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = kernel.Ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? errno : 0;
}

// Owns the descriptor and closes it on destruction; copying is disabled because two owners would
// close it twice. A negative value from a failed open may be held and is not closed.
class FileDescriptor {
 public:
  FileDescriptor(V4l2Kernel& kernel, int fd) : kernel_(kernel), fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      kernel_.Close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  V4l2Kernel& kernel() const { return kernel_; }

 private:
  V4l2Kernel& kernel_;
  int fd_;
};

// One kernel buffer mapped into this process.
class MappedBuffer {
 public:
  MappedBuffer(V4l2Kernel& kernel, void* address, std::size_t length)
      : kernel_(kernel), address_(address), length_(length) {}
  ~MappedBuffer() {
    if (address_ != MAP_FAILED)
      kernel_.Munmap(address_, length_);
  }
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(address_); }
  std::size_t size() const { return length_; }

 private:
  V4l2Kernel& kernel_;
  void* address_;
  std::size_t length_;
};

bool CanCapture(const v4l2_capability& caps) {
  // One physical device can have several nodes. device_caps, when present, describes the opened
  // node alone, while capabilities covers the whole device and could make a node without video
  // look usable.
  const std::uint32_t device_caps =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  return (device_caps & V4L2_CAP_VIDEO_CAPTURE) && (device_caps & V4L2_CAP_STREAMING);
}

std::string CardName(const v4l2_capability& caps) {
  const char* card = reinterpret_cast<const char*>(caps.card);
  // The kernel field is a fixed-size array, so the length is bounded in case it holds no
  // terminating zero.
  return std::string(card, strnlen(card, sizeof caps.card));
}

// The card with the place it is plugged in: the same device keeps it when device numbers change.
std::string DeviceId(const v4l2_capability& caps) {
  const char* bus = reinterpret_cast<const char*>(caps.bus_info);
  return "v4l2:" + CardName(caps) + "@" + std::string(bus, strnlen(bus, sizeof caps.bus_info));
}

class V4l2Camera final : public CameraDevice {
 public:
  V4l2Camera(V4l2Kernel& kernel, int fd) : fd_(kernel, fd) {}
  // Members are destroyed after this body, so fd_ is still open while streaming is stopped and the
  // buffers are released.
  ~V4l2Camera() override { StopStreaming(); }

  // V4L2 gives no count of formats, so the index rises until EINVAL marks the end of the list.
  // Another error is returned with the formats found so far left in the vector.
  int ListFormats(std::vector<CameraFormat>& formats) override {
    formats.clear();
    for (std::uint32_t index = 0;; ++index) {
      v4l2_fmtdesc description{};
      description.index = index;
      description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      const int listed = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_ENUM_FMT, &description);
      if (listed == EINVAL)
        break;
      if (listed != 0)
        return listed;
      AppendSizes(description.pixelformat, formats);
    }
    return 0;
  }

  // VIDIOC_S_FMT can succeed with a nearby size or another pixel format, hence the comparison with
  // the request. After such a refusal the device holds the driver's choice, not the format it had
  // before.
  int SetFormat(const CameraFormat& format) override {
    v4l2_format wanted{};
    wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    wanted.fmt.pix.width = static_cast<std::uint32_t>(format.width);
    wanted.fmt.pix.height = static_cast<std::uint32_t>(format.height);
    wanted.fmt.pix.pixelformat = format.pixel_format;
    wanted.fmt.pix.field = V4L2_FIELD_ANY;
    if (const int set = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_S_FMT, &wanted); set != 0)
      return set;
    // The driver answers with what it really set; anything else than asked is a refusal.
    if (wanted.fmt.pix.width != static_cast<std::uint32_t>(format.width) ||
        wanted.fmt.pix.height != static_cast<std::uint32_t>(format.height) ||
        wanted.fmt.pix.pixelformat != format.pixel_format)
      return EINVAL;
    return 0;
  }

  // Besides answering the caller, this refreshes streaming_format_ and bytes_per_line_, which
  // NextFrame attaches to each frame. The stride is taken from the driver because rows may be
  // padded.
  int CurrentFormat(CameraFormat& format) override {
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int read = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_G_FMT, &current); read != 0)
      return read;
    format.width = static_cast<std::int32_t>(current.fmt.pix.width);
    format.height = static_cast<std::int32_t>(current.fmt.pix.height);
    format.pixel_format = current.fmt.pix.pixelformat;
    format.subtype = SubtypeFromPixelFormat(format.pixel_format);
    bytes_per_line_ = static_cast<std::int32_t>(current.fmt.pix.bytesperline);
    streaming_format_ = format;
    return 0;
  }

  // Reads the format first so that frames are described by what the device really delivers. Each
  // buffer is then queried for its length and offset, mapped and queued before STREAMON, so the
  // driver has somewhere to write from the first frame on.
  int StartStreaming() override {
    CameraFormat format;
    if (const int read = CurrentFormat(format); read != 0)
      return read;
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (const int requested = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_REQBUFS, &request);
        requested != 0)
      return requested;
    if (request.count == 0)
      return ENOMEM;
    buffers_.clear();
    for (std::uint32_t i = 0; i < request.count; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (const int queried = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_QUERYBUF, &buffer);
          queried != 0)
        return Abandon(queried);
      void* address =
          fd_.kernel().Mmap(buffer.length, fd_.get(), static_cast<off_t>(buffer.m.offset));
      if (address == MAP_FAILED)
        return Abandon(errno);
      // Buffers are added in kernel order, so buffers_[i] is kernel buffer i; NextFrame relies on
      // this when it looks up a dequeued index.
      buffers_.push_back(std::make_unique<MappedBuffer>(fd_.kernel(), address, buffer.length));
      if (const int queued = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_QBUF, &buffer); queued != 0)
        return Abandon(queued);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int on = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_STREAMON, &type); on != 0)
      return Abandon(on);
    streaming_ = true;
    return 0;
  }

  // Waits for a filled buffer, lends it to `consume` and gives it back to the driver. The view
  // points straight into the mapping, so it must not be used after `consume` returns. An
  // interrupted wait is not repeated but reported as EINTR.
  int NextFrame(std::chrono::milliseconds timeout,
                const std::function<void(const RawFrameView&)>& consume) override {
    if (!streaming_)
      return EINVAL;
    pollfd waiting{fd_.get(), POLLIN, 0};
    const int ready = fd_.kernel().Poll(&waiting, 1, static_cast<int>(timeout.count()));
    if (ready < 0)
      return errno == EINTR ? EINTR : errno;
    if (ready == 0)
      return ETIMEDOUT;
    // An unplugged camera wakes the poll with an error instead of a frame.
    if (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      // A frame that is already waiting is still delivered; ENODEV is returned only when the error
      // came without data.
      if (!(waiting.revents & POLLIN))
        return ENODEV;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (const int taken = Ioctl(fd_.kernel(), fd_.get(), VIDIOC_DQBUF, &buffer); taken != 0)
      return taken == EAGAIN ? EAGAIN : taken;
    // A buffer the driver marked as damaged is skipped but still queued again below, so 0 can be
    // returned without `consume` having run.
    if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
      const MappedBuffer& mapped = *buffers_[buffer.index];
      // Compressed frames rarely fill their buffer: 50000 bytes used of 614400 mapped leave 564400
      // readable bytes behind the data, passed as the view's last value. The minimum keeps that
      // subtraction from wrapping around.
      const std::size_t used = std::min<std::size_t>(buffer.bytesused, mapped.size());
      consume(RawFrameView{
          streaming_format_, {mapped.data(), used}, bytes_per_line_, mapped.size() - used});
    }
    // Without this the driver would run out of buffers after a few frames and deliver no more.
    return Ioctl(fd_.kernel(), fd_.get(), VIDIOC_QBUF, &buffer);
  }

  // May be called at any time, also twice or before a start. The stream is switched off first so
  // that the driver no longer fills the buffers being unmapped.
  void StopStreaming() override {
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Ioctl(fd_.kernel(), fd_.get(), VIDIOC_STREAMOFF, &type);
      streaming_ = false;
    }
    ReleaseBuffers();
  }

 private:
  // Adds the sizes of one pixel format. Any error ends the list, so a format whose sizes the
  // driver cannot enumerate adds nothing.
  void AppendSizes(std::uint32_t pixel_format, std::vector<CameraFormat>& formats) {
    const std::uint32_t subtype = SubtypeFromPixelFormat(pixel_format);
    for (std::uint32_t index = 0;; ++index) {
      v4l2_frmsizeenum size{};
      size.index = index;
      size.pixel_format = pixel_format;
      if (Ioctl(fd_.kernel(), fd_.get(), VIDIOC_ENUM_FRAMESIZES, &size) != 0)
        return;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        formats.push_back(CameraFormat{static_cast<std::int32_t>(size.discrete.width),
                                       static_cast<std::int32_t>(size.discrete.height), subtype,
                                       pixel_format});
        continue;
      }
      // A range of sizes: offer its two ends, which every such device accepts.
      formats.push_back(CameraFormat{static_cast<std::int32_t>(size.stepwise.min_width),
                                     static_cast<std::int32_t>(size.stepwise.min_height), subtype,
                                     pixel_format});
      formats.push_back(CameraFormat{static_cast<std::int32_t>(size.stepwise.max_width),
                                     static_cast<std::int32_t>(size.stepwise.max_height), subtype,
                                     pixel_format});
      return;
    }
  }

  int Abandon(int error) {
    ReleaseBuffers();
    return error;
  }

  // Unmapping comes first because a driver may refuse to free buffers that are still mapped; the
  // request for zero buffers then frees them in the kernel.
  void ReleaseBuffers() {
    if (buffers_.empty())
      return;
    buffers_.clear();
    v4l2_requestbuffers none{};
    none.count = 0;
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    Ioctl(fd_.kernel(), fd_.get(), VIDIOC_REQBUFS, &none);
  }

  FileDescriptor fd_;
  std::vector<std::unique_ptr<MappedBuffer>> buffers_;
  CameraFormat streaming_format_;
  std::int32_t bytes_per_line_ = 0;
  bool streaming_ = false;
};

// The number in "videoN", or -1 for other names.
int VideoNumber(const std::string& name) {
  if (name.rfind("video", 0) != 0 || name.size() == 5)
    return -1;
  int number = 0;
  for (std::size_t i = 5; i < name.size(); ++i) {
    // The bound is tested before the next digit is added, so number stays at or below 1000009 and
    // cannot overflow. "video12" gives 12, "video1a" gives -1.
    if (name[i] < '0' || name[i] > '9' || number > 100000)
      return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace

V4l2Kernel& SystemV4l2Kernel() {
  static SystemKernel kernel;
  return kernel;
}

std::unique_ptr<CameraDevice> OpenV4l2Camera(const std::filesystem::path& path, int& error,
                                             V4l2Kernel& kernel) {
  const int fd = kernel.Open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // From here the camera owns fd and closes it when destroyed.
  auto camera = std::make_unique<V4l2Camera>(kernel, fd);
  error = 0;
  return camera;
}

void AppendV4l2Cameras(CameraEntries& entries, const std::filesystem::path& device_folder,
                       V4l2Kernel& kernel) {
  std::vector<std::pair<int, std::filesystem::path>> devices;
  std::error_code listing;
  // The error_code form does not throw on a listing error: a missing folder yields no devices, and
  // an error on the way keeps those already found.
  for (std::filesystem::directory_iterator it(device_folder, listing), end; !listing && it != end;
       it.increment(listing)) {
    const int number = VideoNumber(it->path().filename().string());
    if (number >= 0)
      devices.emplace_back(number, it->path());
  }
  // Directory order is arbitrary, and sorting by number rather than by name puts video2 before
  // video10.
  std::sort(devices.begin(), devices.end());
  for (const auto& [number, path] : devices) {
    // Opened only for the query and closed at the end of this round; the entry's open function
    // opens the path anew.
    FileDescriptor fd(kernel, kernel.Open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
      continue;
    v4l2_capability caps{};
    if (Ioctl(kernel, fd.get(), VIDIOC_QUERYCAP, &caps) != 0 || !CanCapture(caps))
      continue;
    entries.push_back(CameraEntry{
        CardName(caps),
        [device = path, &kernel](int& error) { return OpenV4l2Camera(device, error, kernel); },
        DeviceId(caps)});
  }
}

}  // namespace lumora
