/*
 * Hands pictures from the main thread to one worker through single slots: a job in, a result out
 * and a spare image for reuse. The mutex guards the slots, while the stretch itself runs unlocked
 * so that Request and Take need not wait for it.
 */
#include "view/qt/background_stretch.h"

#include <utility>

namespace lumora {

BackgroundStretch::BackgroundStretch(std::function<void()> done)
    : done_callback_(std::move(done)),
      worker_([this](std::stop_token stop) { Work(std::move(stop)); }) {}

BackgroundStretch::~BackgroundStretch() {
  // A stretch under way is finished and still calls the callback before join returns; a waiting
  // job is dropped.
  worker_.request_stop();
  worker_.join();
}

void BackgroundStretch::Request(std::shared_ptr<const FrameBitmap> frame, QSize size) {
  {
    std::lock_guard lock(mutex_);
    job_ = Job{std::move(frame), size};
  }
  wake_.notify_one();
}

bool BackgroundStretch::pending() const {
  std::lock_guard lock(mutex_);
  return job_.has_value() || stretching_;
}

std::optional<BackgroundStretch::Stretched> BackgroundStretch::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(done_, std::nullopt);
}

void BackgroundStretch::GiveBack(QImage image) {
  std::lock_guard lock(mutex_);
  spare_ = std::move(image);
}

void BackgroundStretch::Work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, stop, [this] { return job_.has_value(); });
    if (stop.stop_requested())
      return;
    Job job = std::move(*job_);
    // Moving out of an optional leaves it engaged, so without the reset the same job would seem to
    // be waiting again.
    job_.reset();
    stretching_ = true;
    QImage target = std::exchange(spare_, QImage());
    lock.unlock();

    scaler_.GiveTarget(std::move(target));
    const Clock::time_point start = Clock::now();
    scaler_.Stretch(*job.frame, job.size);
    Stretched stretched{std::move(job.frame), scaler_.TakeImage(), start, Clock::now() - start};

    lock.lock();
    stretching_ = false;
    if (done_)  // never taken: its image is written over next
      spare_ = std::move(done_->image);
    done_ = std::move(stretched);
    lock.unlock();
    // Called unlocked, because a callback that reached Take would otherwise lock the mutex twice.
    done_callback_();
    lock.lock();
  }
}

}  // namespace lumora
