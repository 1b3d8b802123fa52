#pragma once
// A FrameBitmap (bottom-up rows, Windows pixel layouts) as a QImage, and its stretch into a
// rectangle with an area-averaging scaler (the image list picture). The scaling is Qt's smooth
// scaling: SIMD, spread over Qt's thread pool, area averaging when it shrinks.

#include <QImage>
#include <QSize>

#include "sources/common/frame_bitmap.h"

namespace lumora {

// Top-down RGB32; a null image for a frame it cannot read (no pixels, unknown depth).
QImage FrameToImage(const FrameBitmap& frame);
// `frame` stretched to `size` (RGB32) without keeping its aspect: when it shrinks each target
// pixel is the average of the source pixels it covers, when it grows they are interpolated. A
// null image for a frame FrameToImage cannot read or an empty size.
QImage StretchFrame(const FrameBitmap& frame, QSize size);

}  // namespace lumora
