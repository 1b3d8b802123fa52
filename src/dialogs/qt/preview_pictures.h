#pragma once
// The pictures the image list editor's preview shows: a decoded frame, or one of the two
// 125 x 85 resource pictures ("No Image", and the one for a file that cannot be decoded).

#include <QImage>
#include <QString>

#include "sources/common/frame_bitmap.h"

namespace lumora {

inline constexpr int kPreviewWidth = 125;
inline constexpr int kPreviewHeight = 85;

// The frame as a top-down image; a null image for a depth it cannot hold.
QImage FrameImage(const FrameBitmap& frame);

// A 125 x 85 picture: black text, centred, on white.
QImage TextPicture(const QString& text);

}  // namespace lumora
