#pragma once
// Streams one connected device on its own capture thread and keeps the newest converted frame
// for the board writes, the capture files and the video window.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "sources/camera/camera_device.h"
#include "sources/camera/camera_frame_converter.h"
#include "sources/common/bitmap_info_header.h"

namespace lumora {

// One converted frame. Immutable once published.
struct CameraSample {
  BitmapInfoHeader header;
  std::uint64_t sequence = 0;  // 1 for the first frame of a stream
  // The frame's header.size_image bytes, then kScalerPadding spare ones.
  std::vector<std::uint8_t> storage;

  std::span<const std::uint8_t> bytes() const { return {storage.data(), header.size_image}; }
};

class CameraGrabber {
 public:
  CameraGrabber(std::unique_ptr<CameraDevice> device,
                std::unique_ptr<CameraFrameConverter> converter);
  ~CameraGrabber();
  CameraGrabber(const CameraGrabber&) = delete;
  CameraGrabber& operator=(const CameraGrabber&) = delete;

  // Main thread. Starts streaming and the capture thread; 0 or the device's error code.
  // Start on a running grabber does nothing.
  int Start();
  // Main thread. Ends the capture thread (it never blocks longer than one poll period) and stops
  // streaming.
  void Stop();

  // Any thread. The newest frame, or nullptr before the first one.
  std::shared_ptr<const CameraSample> Current() const;
  // Any thread. 0 while the device streams or before it started; the error that ended it.
  int failure() const;
  // Any thread. Waits until a frame with a sequence above `sequence` exists, the stream ended
  // or `limit` passed. True when such a frame exists.
  bool WaitForFrameAfter(std::uint64_t sequence, std::chrono::milliseconds limit) const;
  // What the frames look like (fixed for the life of the grabber).
  const BitmapInfoHeader& header() const { return header_; }

 private:
  // Frame buffers no reader holds any more, kept for the next frames. A published frame's
  // deleter hands its buffer back from whichever thread lets go of it last, under the pool's
  // lock, so a buffer is reused only after every reader is done with it.
  struct BufferPool {
    static constexpr std::size_t kMaxFree = 2;
    BufferPool() { free.reserve(kMaxFree); }  // giving a buffer back never allocates
    std::mutex mutex;
    std::vector<std::unique_ptr<CameraSample>> free;  // protected by mutex
  };

  void CaptureLoop(const std::stop_token& stop);
  void Publish(const RawFrameView& frame);

  const BitmapInfoHeader header_;
  // Used only by the capture thread while it runs, by the main thread otherwise.
  std::unique_ptr<CameraDevice> device_;
  std::unique_ptr<CameraFrameConverter> converter_;
  // Shared with the deleters of the frames handed out, which may outlive the grabber.
  const std::shared_ptr<BufferPool> pool_ = std::make_shared<BufferPool>();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // --- The following fields are protected by mutex_.
  std::shared_ptr<CameraSample> current_;
  std::uint64_t sequence_ = 0;
  int failure_ = 0;
  bool streaming_ = false;
  // ---

  std::jthread thread_;  // main thread starts and joins it
};

}  // namespace lumora
