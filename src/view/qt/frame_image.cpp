#include "view/qt/frame_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

}  // namespace

QImage FrameToImage(const FrameBitmap& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.empty())
    return {};
  switch (frame.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return {};
  }
  QImage image(frame.width, frame.height, QImage::Format_RGB32);
  for (std::int32_t y = 0; y < frame.height; ++y) {
    const std::span<const std::uint8_t> row = frame.RowFromTop(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < frame.width; ++x)
      out[x] = PixelAt(frame, row, x);
  }
  return image;
}

QImage StretchFrame(const FrameBitmap& frame, QSize size) {
  const QImage source = FrameToImage(frame);
  if (source.isNull() || size.isEmpty())
    return {};
  const int sw = source.width();
  const int sh = source.height();
  const int tw = size.width();
  const int th = size.height();
  QImage target(tw, th, QImage::Format_RGB32);
  // Each target pixel covers [x * sw / tw, (x + 1) * sw / tw) of the source (likewise in y);
  // covered source pixels are weighted by their overlap, in units of 1 / (tw * th).
  std::vector<double> sums(static_cast<std::size_t>(tw) * 3);
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sums.begin(), sums.end(), 0.0);
    const double y0 = static_cast<double>(ty) * sh / th;
    const double y1 = static_cast<double>(ty + 1) * sh / th;
    for (int sy = static_cast<int>(y0); sy < sh && sy < y1; ++sy) {
      const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
      const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
      for (int tx = 0; tx < tw; ++tx) {
        const double x0 = static_cast<double>(tx) * sw / tw;
        const double x1 = static_cast<double>(tx + 1) * sw / tw;
        for (int sx = static_cast<int>(x0); sx < sw && sx < x1; ++sx) {
          const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          double* sum = &sums[static_cast<std::size_t>(tx) * 3];
          sum[0] += w * qRed(in[sx]);
          sum[1] += w * qGreen(in[sx]);
          sum[2] += w * qBlue(in[sx]);
        }
      }
    }
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(ty));
    const double area = (static_cast<double>(sw) / tw) * (static_cast<double>(sh) / th);
    for (int tx = 0; tx < tw; ++tx) {
      const double* sum = &sums[static_cast<std::size_t>(tx) * 3];
      const auto channel = [area](double v) {
        return std::clamp(static_cast<int>(v / area + 0.5), 0, 255);
      };
      out[tx] = qRgb(channel(sum[0]), channel(sum[1]), channel(sum[2]));
    }
  }
  return target;
}

}  // namespace lumora
