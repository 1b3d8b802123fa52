#include "view/qt/frame_image.h"

#include <cstdint>

namespace lumora {
namespace {

QRgb PaletteColour(const FrameBitmap& frame, unsigned index) {
  if (index < frame.palette.size()) {
    const RgbQuad& q = frame.palette[index];
    return qRgb(q.red, q.green, q.blue);
  }
  // No palette: a grey ramp over the depth's range.
  const unsigned levels = 1u << frame.bits_per_pixel;
  const unsigned grey = levels > 1 ? index * 255 / (levels - 1) : 0;
  return qRgb(static_cast<int>(grey), static_cast<int>(grey), static_cast<int>(grey));
}

QRgb PixelAt(const FrameBitmap& frame, std::span<const std::uint8_t> row, std::int32_t x) {
  const auto ux = static_cast<std::size_t>(x);
  switch (frame.bits_per_pixel) {
    case 1:
      return PaletteColour(frame, (row[ux / 8] >> (7 - ux % 8)) & 1u);
    case 4:
      return PaletteColour(frame, (row[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0xFu);
    case 8:
      return PaletteColour(frame, row[ux]);
    case 16: {  // 5-5-5
      const unsigned v = row[ux * 2] | (row[ux * 2 + 1] << 8);
      const auto five = [](unsigned c) { return static_cast<int>((c << 3) | (c >> 2)); };
      return qRgb(five((v >> 10) & 31u), five((v >> 5) & 31u), five(v & 31u));
    }
    case 24:
      return qRgb(row[ux * 3 + 2], row[ux * 3 + 1], row[ux * 3]);
    case 32:
      return qRgb(row[ux * 4 + 2], row[ux * 4 + 1], row[ux * 4]);
    default:
      return qRgb(0, 0, 0);
  }
}

bool Readable(const FrameBitmap& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.empty())
    return false;
  switch (frame.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

// Row `y` (from the top) as RGB32 into `out` (frame.width pixels).
void RowToRgb(const FrameBitmap& frame, std::int32_t y, QRgb* out) {
  const std::span<const std::uint8_t> row = frame.RowFromTop(y);
  if (frame.bits_per_pixel == 24) {
    const std::uint8_t* in = row.data();
    for (std::int32_t x = 0; x < frame.width; ++x, in += 3)
      out[x] = qRgb(in[2], in[1], in[0]);
    return;
  }
  for (std::int32_t x = 0; x < frame.width; ++x)
    out[x] = PixelAt(frame, row, x);
}

}  // namespace

QImage FrameToImage(const FrameBitmap& frame) {
  if (!Readable(frame))
    return {};
  QImage image(frame.width, frame.height, QImage::Format_RGB32);
  for (std::int32_t y = 0; y < frame.height; ++y)
    RowToRgb(frame, y, reinterpret_cast<QRgb*>(image.scanLine(y)));
  return image;
}

QImage StretchFrame(const FrameBitmap& frame, QSize size) {
  if (!Readable(frame) || size.isEmpty())
    return {};
  if (frame.bits_per_pixel == 24) {
    // The rows as they are stored (bottom row first, blue-green-red) need no conversion at the
    // picture's size: they are scaled upside down and the smaller result is turned over. The
    // image only reads the frame (a read-only QImage copies before any change).
    const QImage stored(frame.pixels.data(), frame.width, frame.height, frame.stride,
                        QImage::Format_BGR888);
    return stored.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32)
        .mirrored(false, true);
  }
  return FrameToImage(frame).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace lumora
