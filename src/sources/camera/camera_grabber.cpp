/*
 * Runs the capture thread that pulls frames from the device, converts each into a pooled buffer
 * and swaps it in as the newest sample. Readers take shared pointers under mutex_, so a sample
 * they hold stays unchanged while newer ones replace it. Start and Stop bracket the thread: the
 * device streams before the thread runs and is stopped only after the join. When the device fails
 * the thread ends by itself, but Stop must still be called before Start can stream again.
 */
#include "sources/camera/camera_grabber.h"

#include <cerrno>
#include <utility>

namespace lumora {
namespace {

// How long the capture thread waits for a frame before it looks at its stop request again.
constexpr std::chrono::milliseconds kPollPeriod{100};

}  // namespace

// header_ is declared before converter_, so it is read from the parameter before that is moved
// away.
CameraGrabber::CameraGrabber(std::unique_ptr<CameraDevice> device,
                             std::unique_ptr<CameraFrameConverter> converter)
    : header_(converter->output_header()),
      device_(std::move(device)),
      converter_(std::move(converter)) {}

CameraGrabber::~CameraGrabber() {
  Stop();
}

int CameraGrabber::Start() {
  if (thread_.joinable())
    return 0;
  const int started = device_->StartStreaming();
  if (started != 0)
    return started;
  {
    std::lock_guard lock(mutex_);
    // Reset before the thread exists; done later, it could wipe out a failure the thread had
    // already recorded.
    failure_ = 0;
    streaming_ = true;
  }
  thread_ = std::jthread([this](std::stop_token stop) { CaptureLoop(stop); });
  return 0;
}

void CameraGrabber::Stop() {
  if (!thread_.joinable())
    return;
  thread_.request_stop();
  thread_.join();
  thread_ = std::jthread();
  device_->StopStreaming();
  {
    std::lock_guard lock(mutex_);
    streaming_ = false;
  }
  changed_.notify_all();
}

std::shared_ptr<const CameraSample> CameraGrabber::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

int CameraGrabber::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool CameraGrabber::WaitForFrameAfter(std::uint64_t sequence,
                                      std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The end of the stream also ends the wait, so a reader does not sit out the limit for a frame
  // that will not come.
  changed_.wait_for(lock, limit, [&] { return sequence_ > sequence || !streaming_; });
  return sequence_ > sequence;
}

void CameraGrabber::CaptureLoop(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    const int result =
        device_->NextFrame(kPollPeriod, [this](const RawFrameView& frame) { Publish(frame); });
    if (result == 0 || result == ETIMEDOUT || result == EAGAIN || result == EINTR)
      continue;
    // The device is gone (unplugged, or its driver failed): keep the last frame for the
    // window, but refuse new samples from now on.
    {
      std::lock_guard lock(mutex_);
      failure_ = result;
      streaming_ = false;
    }
    changed_.notify_all();
    return;
  }
}

void CameraGrabber::Publish(const RawFrameView& frame) {
  std::unique_ptr<CameraSample> buffer;
  {
    std::lock_guard lock(pool_->mutex);
    if (!pool_->free.empty()) {
      buffer = std::move(pool_->free.back());
      pool_->free.pop_back();
    }
  }
  if (!buffer) {
    buffer = std::make_unique<CameraSample>();
    buffer->header = header_;
    buffer->storage.resize(header_.size_image + kScalerPadding);
  }
  const auto give_back = [pool = pool_](std::unique_ptr<CameraSample> done) {
    std::lock_guard lock(pool->mutex);
    if (pool->free.size() < BufferPool::kMaxFree)
      pool->free.push_back(std::move(done));
  };
  // A frame that cannot be converted (short or corrupt) is skipped; the previous one stays.
  if (!converter_->Convert(frame, buffer->storage)) {
    give_back(std::move(buffer));
    return;
  }
  std::shared_ptr<CameraSample> next(buffer.release(), [give_back](CameraSample* sample) {
    give_back(std::unique_ptr<CameraSample>(sample));
  });
  // Declared outside the lock so that the old frame is let go after mutex_ is released; its
  // deleter may run here and takes the pool's lock.
  std::shared_ptr<CameraSample> previous;
  {
    std::lock_guard lock(mutex_);
    next->sequence = ++sequence_;
    previous = std::exchange(current_, std::move(next));
  }
  changed_.notify_all();
}

}  // namespace lumora
