#pragma once
// A FrameBitmap (bottom-up rows, Windows pixel layouts) as a QImage, and its stretch into a
// rectangle with an area-averaging scaler (the image list picture).

#include <QImage>
#include <QSize>

#include "sources/common/frame_bitmap.h"

namespace lumora {

// Top-down RGB32; a null image for a frame it cannot read (no pixels, unknown depth).
QImage FrameToImage(const FrameBitmap& frame);
// `frame` stretched to `size` without keeping its aspect, each target pixel the average of the
// source pixels it covers.
QImage StretchFrame(const FrameBitmap& frame, QSize size);
// The same into `target`, whose memory is reused when it already has that size.
void StretchFrame(const FrameBitmap& frame, QSize size, QImage& target);

}  // namespace lumora
