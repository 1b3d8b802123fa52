/*
 * Turns decoded frames and short texts into images for the preview. FrameImage chooses an image
 * format by the frame's depth, attaches a colour table at 8 bits or fewer and fills the image row
 * by row from the top. An unsupported depth or an empty size gives a null image.
 */
#include "dialogs/qt/preview_pictures.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace lumora {
namespace {

QList<QRgb> ColourTable(const FrameBitmap& frame) {
  QList<QRgb> table;
  for (const RgbQuad& entry : frame.palette)
    table << qRgb(entry.red, entry.green, entry.blue);
  // A missing palette reads as grey steps, so the picture still shows.
  const int needed = 1 << std::min<int>(frame.bits_per_pixel, 8);
  // Only the entries the palette lacks are added. At 4 bits, 16 are needed, and a missing entry 5
  // becomes 5 * 255 / 15 = 85.
  while (table.size() < needed) {
    const int level = table.size() * 255 / std::max(needed - 1, 1);
    table << qRgb(level, level, level);
  }
  return table;
}

QImage::Format FormatFor(const FrameBitmap& frame) {
  switch (frame.bits_per_pixel) {
    case 1:
      return QImage::Format_Mono;
    // QImage has no 4-bit format, so FrameImage widens these pixels to one byte each.
    case 4:
    case 8:
      return QImage::Format_Indexed8;
    case 16:
      return QImage::Format_RGB555;
    case 24:
      return QImage::Format_BGR888;
    case 32:
      return frame.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    default:
      return QImage::Format_Invalid;
  }
}

}  // namespace

QImage FrameImage(const FrameBitmap& frame) {
  const QImage::Format format = FormatFor(frame);
  if (format == QImage::Format_Invalid || frame.width <= 0 || frame.height <= 0)
    return {};
  QImage image(frame.width, frame.height, format);
  if (image.isNull())
    return {};
  if (frame.bits_per_pixel <= 8)
    image.setColorTable(ColourTable(frame));
  for (std::int32_t y = 0; y < frame.height; ++y) {
    const std::span<const std::uint8_t> row = frame.RowFromTop(y);
    std::uint8_t* line = image.scanLine(y);
    if (frame.bits_per_pixel == 4) {  // two pixels per byte, high nibble first
      for (std::int32_t x = 0; x < frame.width; ++x) {
        const std::uint8_t pair = row[static_cast<std::size_t>(x / 2)];
        // The byte 0xA3 becomes the pixels 10 and 3; with an odd width the last low nibble is
        // unused.
        line[x] = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      }
      continue;
    }
    // Row padding may differ between the frame and the image, so the shorter length limits the
    // copy.
    const std::size_t bytes = std::min<std::size_t>(row.size(), image.bytesPerLine());
    std::memcpy(line, row.data(), bytes);
  }
  return image;
}

QImage TextPicture(const QString& text) {
  QImage picture(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
  return picture;
}

}  // namespace lumora
