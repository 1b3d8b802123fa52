#pragma once
// Real cameras through V4L2: the capture devices under /dev, their formats and discrete frame
// sizes, setting a format, and memory-mapped streaming.

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>

#include "sources/camera/camera_device.h"

namespace lumora {

// The kernel calls a V4L2 device needs, with the system calls' contracts (-1 and errno on
// failure; Mmap returns MAP_FAILED). Tests put a fake device behind it.
class V4l2Kernel {
 public:
  virtual ~V4l2Kernel() = default;
  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeout_ms) = 0;
  virtual void* Mmap(std::size_t length, int fd, off_t offset) = 0;
  virtual int Munmap(void* address, std::size_t length) = 0;
};

// The real system calls. Lives for the whole process.
V4l2Kernel& SystemV4l2Kernel();

// Appends every video capture device that can stream, ordered by its device number
// (/dev/video0, /dev/video1, ...). A device that cannot be opened or queried is left out.
// The entries' open functions use `kernel`, which must outlive them.
void AppendV4l2Cameras(CameraEntries& entries, const std::filesystem::path& device_folder = "/dev",
                       V4l2Kernel& kernel = SystemV4l2Kernel());

// Opens one device; nullptr with `error` set (errno) when it cannot.
std::unique_ptr<CameraDevice> OpenV4l2Camera(const std::filesystem::path& path, int& error,
                                             V4l2Kernel& kernel = SystemV4l2Kernel());

}  // namespace lumora
