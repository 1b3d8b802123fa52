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
  QImage target;
  StretchFrame(frame, size, target);
  return target;
}

void StretchFrame(const FrameBitmap& frame, QSize size, QImage& target) {
  if (!Readable(frame) || size.isEmpty()) {
    target = QImage();
    return;
  }
  // A target of the right size is written over: a new one of several megabytes per picture
  // costs more in first touches of its pages than the averaging itself.
  if (target.size() != size || target.format() != QImage::Format_RGB32)
    target = QImage(size, QImage::Format_RGB32);
  const int sw = frame.width;
  const int sh = frame.height;
  const int tw = size.width();
  const int th = size.height();
  // Each target pixel covers [x * sw / tw, (x + 1) * sw / tw) of the source (likewise in y);
  // covered source pixels are weighted by their overlap, in units of 1 / (tw * th). The weights
  // part into a horizontal and a vertical factor: each source row is summed across once into
  // `row` (the spans' overlaps are the same for every row), then the rows are summed down.
  struct Span {
    int first = 0;
    std::vector<float> weights;  // of source pixels first, first + 1, ...
  };
  std::vector<Span> spans(static_cast<std::size_t>(tw));
  for (int tx = 0; tx < tw; ++tx) {
    const double x0 = static_cast<double>(tx) * sw / tw;
    const double x1 = static_cast<double>(tx + 1) * sw / tw;
    Span& span = spans[static_cast<std::size_t>(tx)];
    span.first = static_cast<int>(x0);
    for (int sx = span.first; sx < sw && sx < x1; ++sx)
      span.weights.push_back(
          static_cast<float>(std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)));
  }
  const std::size_t values = static_cast<std::size_t>(tw) * 3;
  std::vector<QRgb> pixels(static_cast<std::size_t>(sw));
  std::vector<float> row(values);
  std::vector<float> sums(values);
  int row_of = -1;  // the source row `row` holds
  const auto sum_across = [&](int sy) {
    if (sy == row_of)
      return;
    RowToRgb(frame, sy, pixels.data());
    float* out = row.data();
    for (const Span& span : spans) {
      float r = 0, g = 0, b = 0;
      const QRgb* pixel = pixels.data() + span.first;
      for (const float w : span.weights) {
        r += w * static_cast<float>(qRed(*pixel));
        g += w * static_cast<float>(qGreen(*pixel));
        b += w * static_cast<float>(qBlue(*pixel));
        ++pixel;
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out += 3;
    }
    row_of = sy;
  };
  const float area =
      static_cast<float>((static_cast<double>(sw) / tw) * (static_cast<double>(sh) / th));
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    const double y0 = static_cast<double>(ty) * sh / th;
    const double y1 = static_cast<double>(ty + 1) * sh / th;
    for (int sy = static_cast<int>(y0); sy < sh && sy < y1; ++sy) {
      const auto wy = static_cast<float>(std::min<double>(sy + 1, y1) - std::max<double>(sy, y0));
      sum_across(sy);
      for (std::size_t i = 0; i < values; ++i)
        sums[i] += wy * row[i];
    }
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(ty));
    const auto channel = [area](float v) {
      return std::clamp(static_cast<int>(v / area + 0.5f), 0, 255);
    };
    for (int tx = 0; tx < tw; ++tx) {
      const float* sum = &sums[static_cast<std::size_t>(tx) * 3];
      out[tx] = qRgb(channel(sum[0]), channel(sum[1]), channel(sum[2]));
    }
  }
}

}  // namespace lumora
