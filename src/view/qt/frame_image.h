#pragma once
// A FrameBitmap (bottom-up rows, Windows pixel layouts) as a QImage, and its stretch into a
// rectangle with an area-averaging scaler (the image list picture): libswscale's area filter,
// which reads 24- and 32-bit rows as they are stored and writes the view's RGB32 in one pass.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sources/common/ffmpeg_owners.h"
#include "sources/common/frame_bitmap.h"

namespace lumora {

// Top-down RGB32; a null image for a frame it cannot read (no pixels, unknown depth).
QImage FrameToImage(const FrameBitmap& frame);
// Stretches frames without keeping their aspect: when a frame shrinks each target pixel is the
// average of the source pixels it covers, when it grows they are interpolated. Keeps its scaling
// context and its target while the sizes stay, so that a picture after picture of one size
// allocates nothing. One thread at a time.
class FrameScaler {
 public:
  // `frame` stretched to `size` into image(); a null image for a frame FrameToImage cannot read
  // or an empty size.
  void Stretch(const FrameBitmap& frame, QSize size);
  // The last stretch (RGB32), valid until the next. Copying it would make the next stretch
  // copy its memory first: paint it from here.
  const QImage& image() const { return image_; }
  // The last stretch, handed over whole: the next stretch writes into a new target, or into
  // one given back with GiveTarget.
  QImage TakeImage() { return std::exchange(image_, QImage()); }
  // An image no longer shown, for the next stretch to write over when it has the right size.
  void GiveTarget(QImage target) {
    if (image_.isNull())
      image_ = std::move(target);
  }

 private:
  // What libswscale may read past a row's end (FFmpeg's input padding).
  static constexpr std::size_t kReadPadding = 64;

  SwsContextPtr context_;
  QImage image_;
  std::vector<std::uint8_t> padded_row_;
};

// One stretch with a scaler of its own.
QImage StretchFrame(const FrameBitmap& frame, QSize size);

}  // namespace lumora
