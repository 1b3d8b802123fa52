#pragma once
// The child window in which a frame source shows its video. The view (or the data play window)
// owns it; the source only places it and hands it frames. Called on the window's thread, but
// for Present, which a movie stepped by the serving core calls on the core's thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "sources/common/fit_rect.h"

namespace lumora {

// A picture ready to paint: top-down rows of B, G, R bytes.
struct DisplayImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // bytes per row
  std::vector<std::uint8_t> pixels;
};

struct ClientArea {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class VideoWindowPort {
 public:
  virtual ~VideoWindowPort() = default;
  // Client area of the window that owns the video window.
  virtual ClientArea OwnerClientArea() const = 0;
  // Becomes a visible child of its owner at `rect` (owner coordinates), in front of its
  // siblings. False when the window cannot be shown.
  virtual bool Attach(const VideoRect& rect) = 0;
  virtual void Place(const VideoRect& rect) = 0;
  // Shows `image` scaled into the window; null clears it.
  virtual void Present(std::shared_ptr<const DisplayImage> image) = 0;
  // Hidden again; the source no longer uses it.
  virtual void Detach() = 0;
};

}  // namespace lumora
