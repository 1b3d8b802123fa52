#pragma once
// The video window of the camera source, as the source drives it: a child of an owner window
// that shows the newest frame inside the rectangle it is given. The widget implements it.

#include <cstdint>

#include "sources/common/fit_rect.h"

namespace lumora {

class CameraVideoSurface {
 public:
  virtual ~CameraVideoSurface() = default;
  // The owner's client area.
  virtual std::int32_t OwnerClientWidth() const = 0;
  virtual std::int32_t OwnerClientHeight() const = 0;
  // Becomes a child of the owner, clipped by its siblings, at `rect` (owner coordinates), in
  // front and visible. False when it cannot.
  virtual bool ShowAt(const VideoRect& rect) = 0;
  // Moves to `rect`; false when it cannot.
  virtual bool MoveTo(const VideoRect& rect) = 0;
};

}  // namespace lumora
