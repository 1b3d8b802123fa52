#include "sources/common/frame_recycler.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace lumora {

struct FrameRecycler::Pool {
  // Keeps `pixels` while fewer than kMaxSpares are kept, else in place of a smaller spare; what
  // is not kept is freed outside the lock.
  void Give(std::vector<std::uint8_t> pixels) {
    if (pixels.capacity() == 0)
      return;
    std::lock_guard lock(mutex);
    if (spares.size() < FrameRecycler::kMaxSpares) {
      spares.push_back(std::move(pixels));
      return;
    }
    auto smallest =
        std::min_element(spares.begin(), spares.end(),
                         [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    if (pixels.capacity() > smallest->capacity())
      std::swap(*smallest, pixels);
  }
  // The largest spare, or none.
  std::vector<std::uint8_t> Take() {
    std::lock_guard lock(mutex);
    if (spares.empty())
      return {};
    auto largest = std::max_element(spares.begin(), spares.end(), [](const auto& a, const auto& b) {
      return a.capacity() < b.capacity();
    });
    std::vector<std::uint8_t> taken = std::move(*largest);
    spares.erase(largest);
    return taken;
  }

  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> spares;  // under `mutex`
};

// What a shared picture points into: the frame, and the way back to the pool.
struct FrameRecycler::SharedFrame {
  SharedFrame(FrameBitmap f, std::weak_ptr<Pool> p) : frame(std::move(f)), pool(std::move(p)) {}
  SharedFrame(const SharedFrame&) = delete;
  SharedFrame& operator=(const SharedFrame&) = delete;
  ~SharedFrame() {
    if (const std::shared_ptr<Pool> home = pool.lock())
      home->Give(std::move(frame.pixels));
  }

  FrameBitmap frame;
  std::weak_ptr<Pool> pool;
};

FrameRecycler::FrameRecycler() : pool_(std::make_shared<Pool>()) {}

FrameBitmap FrameRecycler::Fresh() {
  FrameBitmap frame;
  // The bytes stay as they were, not zeroed: a picture of the same size is decoded over them
  // without first clearing nine hundred kilobytes, and every decode writes all the bytes of the
  // size it gives the frame, or asks for zeros.
  frame.pixels = pool_->Take();
  return frame;
}

std::shared_ptr<const FrameBitmap> FrameRecycler::Share(FrameBitmap frame) {
  auto holder = std::make_shared<SharedFrame>(std::move(frame), pool_);
  return std::shared_ptr<const FrameBitmap>(holder, &holder->frame);
}

void FrameRecycler::Recycle(FrameBitmap frame) {
  pool_->Give(std::move(frame.pixels));
}

}  // namespace lumora
