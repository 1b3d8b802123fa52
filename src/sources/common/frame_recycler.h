#pragma once
// The pixel memory of list pictures that are no longer held, kept for the next decode: a list or
// folder shown picture after picture then claims (and first-touches) fresh memory for its first
// pictures only, not for every one.
//
// A picture is handed out read-only (Share) and its memory comes back only when its last holder
// lets it go, so a picture being painted or written to the board is never decoded into. A few
// spare buffers are kept (the picture on show, the one decoded ahead and the window's stretch
// each hold one, and give it back at different times); a further one is freed.
//
// Threads: any. The spare buffer is under the pool's own lock; a shared picture returns its
// memory on the thread of its last holder.

#include <cstddef>
#include <memory>

#include "sources/common/frame_bitmap.h"

namespace lumora {

class FrameRecycler {
 public:
  static constexpr std::size_t kMaxSpares = 3;

  FrameRecycler();
  FrameRecycler(const FrameRecycler&) = delete;
  FrameRecycler& operator=(const FrameRecycler&) = delete;

  // A frame of no size that carries the spare memory when there is one, bytes not cleared.
  FrameBitmap Fresh();
  // `frame`, shared read-only; its memory returns here when its last holder releases it (also
  // after this recycler is gone: it is then simply freed).
  std::shared_ptr<const FrameBitmap> Share(FrameBitmap frame);
  // Takes back the memory of a frame that will not be shown (a dropped or failed decode).
  void Recycle(FrameBitmap frame);

 private:
  struct Pool;
  struct SharedFrame;
  std::shared_ptr<Pool> pool_;
};

}  // namespace lumora
