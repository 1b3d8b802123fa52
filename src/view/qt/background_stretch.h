#pragma once
// Stretches the pictures that task signals put on show on a thread of its own. A stretch takes
// milliseconds at full size; on the main thread it would hold up every signal that arrives
// meanwhile, where the board allows well under one. One picture at a time: a request made while
// one is stretched waits, and a newer request replaces it.
//
// Threads: Request, pending, Take and GiveBack on the main thread. The stretch runs on the
// worker, which calls `done` after each (it may only post to the main thread). The pictures are
// shared read-only; the worker's last reference may give a picture's memory back to its pool.

#include <QImage>
#include <QSize>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "sources/common/frame_bitmap.h"
#include "view/qt/frame_image.h"

namespace lumora {

class BackgroundStretch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Stretched {
    std::shared_ptr<const FrameBitmap> frame;
    QImage image;
    Clock::time_point start;  // when the stretch began
    Clock::duration cost{};
  };

  explicit BackgroundStretch(std::function<void()> done);
  ~BackgroundStretch();
  BackgroundStretch(const BackgroundStretch&) = delete;
  BackgroundStretch& operator=(const BackgroundStretch&) = delete;

  void Request(std::shared_ptr<const FrameBitmap> frame, QSize size);
  // Requested or being stretched, and not taken yet.
  bool pending() const;
  // The last finished stretch, once.
  std::optional<Stretched> Take();
  // An image no longer painted: the next stretch of its size writes over it.
  void GiveBack(QImage image);

 private:
  struct Job {
    std::shared_ptr<const FrameBitmap> frame;
    QSize size;
  };
  void Work(std::stop_token stop);

  std::function<void()> done_callback_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<Job> job_;         // under mutex_
  bool stretching_ = false;        // under mutex_
  std::optional<Stretched> done_;  // under mutex_
  QImage spare_;                   // under mutex_
  FrameScaler scaler_;             // the worker's
  std::jthread worker_;            // last: it starts once everything above exists
};

}  // namespace lumora
