#include "sources/pictures/picture_prefetcher.h"

#include <utility>

#include "sources/pictures/image_decoder.h"

namespace lumora {

PicturePrefetcher::PicturePrefetcher(FrameRecycler& frames)
    : frames_(frames), worker_([this](std::stop_token stop) { Work(std::move(stop)); }) {}

PicturePrefetcher::~PicturePrefetcher() {
  worker_.request_stop();
  worker_.join();
  std::lock_guard lock(mutex_);
  DropLocked();
}

void PicturePrefetcher::Prepare(std::int32_t index, std::filesystem::path path) {
  {
    std::lock_guard lock(mutex_);
    if (stage_ != Stage::kNone && index_ == index && path_ == path)
      return;  // already prepared, or on its way
    DropLocked();
    stage_ = Stage::kQueued;
    index_ = index;
    path_ = std::move(path);
    ++job_;
  }
  job_queued_.notify_one();
}

std::optional<FrameBitmap> PicturePrefetcher::Take(std::int32_t index,
                                                   const std::filesystem::path& path) {
  std::unique_lock lock(mutex_);
  if (stage_ == Stage::kNone || index_ != index || path_ != path) {
    DropLocked();
    return std::nullopt;
  }
  job_done_.wait(lock, [this] { return stage_ == Stage::kDone; });
  if (result_ && IdentityOf(path) != decoded_file_) {
    DropLocked();  // replaced or deleted since: the caller meets the file as it is now
    return std::nullopt;
  }
  std::optional<FrameBitmap> picture = std::move(result_);
  result_.reset();
  stage_ = Stage::kNone;
  return picture;
}

void PicturePrefetcher::Drop() {
  std::lock_guard lock(mutex_);
  DropLocked();
}

std::uint64_t PicturePrefetcher::decodes_finished() {
  std::lock_guard lock(mutex_);
  return decodes_finished_;
}

void PicturePrefetcher::DropLocked() {
  if (result_)
    frames_.Recycle(std::move(*result_));
  result_.reset();
  // A decode in progress sees that its job is gone when it ends, and gives its memory back.
  stage_ = Stage::kNone;
  path_.clear();
  index_ = -1;
}

void PicturePrefetcher::Work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    job_queued_.wait(lock, stop, [this] { return stage_ == Stage::kQueued; });
    if (stop.stop_requested())
      return;
    stage_ = Stage::kDecoding;
    const std::uint64_t job = job_;
    const std::filesystem::path path = path_;
    lock.unlock();
    FrameBitmap frame = frames_.Fresh();
    const std::optional<FileIdentity> before = IdentityOf(path);
    // A file changed while it was read may be torn: not a picture to hand over.
    const bool decoded = before && DecodeImageFile(path, frame) && IdentityOf(path) == before;
    lock.lock();
    ++decodes_finished_;
    if (job != job_ || stage_ != Stage::kDecoding) {
      frames_.Recycle(std::move(frame));  // dropped while it was decoded
      continue;
    }
    if (decoded) {
      result_ = std::move(frame);
      decoded_file_ = before;
    } else {
      frames_.Recycle(std::move(frame));
    }
    stage_ = Stage::kDone;
    job_done_.notify_all();
  }
}

}  // namespace lumora
