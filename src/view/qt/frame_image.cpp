#include "view/qt/frame_image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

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

void FrameScaler::Stretch(const FrameBitmap& frame, QSize size) {
  if (!Readable(frame) || size.isEmpty()) {
    image_ = QImage();
    return;
  }
  // 24 and 32 bits are read as they are stored (blue, green, red; the fourth byte is not
  // shown); the other depths through their colours first.
  QImage converted;
  const std::uint8_t* top_row = nullptr;
  int stride = 0;
  AVPixelFormat format = AV_PIX_FMT_BGR24;
  if (frame.bits_per_pixel == 24 || frame.bits_per_pixel == 32) {
    // Bottom-up rows: from the top row, a negative step.
    top_row = frame.RowFromTop(0).data();
    stride = -frame.stride;
    format = frame.bits_per_pixel == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
  } else {
    converted = FrameToImage(frame);
    top_row = converted.constBits();
    stride = static_cast<int>(converted.bytesPerLine());
    format = AV_PIX_FMT_BGR0;
  }
  // Full chroma both ways: colours are averaged as colours, not as a subsampled colour plane.
  constexpr int kFlags = SWS_AREA | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND;
  context_.reset(sws_getCachedContext(context_.release(), frame.width, frame.height, format,
                                      size.width(), size.height(), AV_PIX_FMT_BGRA, kFlags, nullptr,
                                      nullptr, nullptr));
  if (!context_) {
    image_ = QImage();
    return;
  }
  // A target of the right size is written over: a new one of several megabytes per picture
  // costs more in first touches of its pages than a good part of the scaling.
  if (image_.size() != size || image_.format() != QImage::Format_RGB32)
    image_ = QImage(size, QImage::Format_RGB32);
  std::uint8_t* const target[4] = {image_.bits(), nullptr, nullptr, nullptr};
  const int target_stride[4] = {static_cast<int>(image_.bytesPerLine()), 0, 0, 0};
  // libswscale's vector code reads a little past the end of a row. The row that ends the
  // picture's memory (the top one of bottom-up rows, else the bottom one) is given from a padded
  // copy, in a slice of its own, so that nothing past the memory is read.
  const int height = frame.height;
  const int last_in_memory = stride < 0 ? 0 : height - 1;
  const std::size_t row_bytes = static_cast<std::size_t>(std::abs(stride));
  padded_row_.assign(row_bytes + kReadPadding, 0);
  const std::uint8_t* const last_row =
      top_row + static_cast<std::ptrdiff_t>(last_in_memory) * stride;
  std::memcpy(padded_row_.data(), last_row, row_bytes);
  const auto scale = [&](const std::uint8_t* first_row, int first, int rows) {
    const std::uint8_t* const source[4] = {first_row, nullptr, nullptr, nullptr};
    const int source_stride[4] = {stride, 0, 0, 0};
    sws_scale(context_.get(), source, source_stride, first, rows, target, target_stride);
  };
  if (last_in_memory == 0) {
    scale(padded_row_.data(), 0, 1);
    if (height > 1)
      scale(top_row + stride, 1, height - 1);
  } else {
    if (height > 1)
      scale(top_row, 0, height - 1);
    scale(padded_row_.data(), height - 1, 1);
  }
}

QImage StretchFrame(const FrameBitmap& frame, QSize size) {
  FrameScaler scaler;
  scaler.Stretch(frame, size);
  return scaler.image();
}

}  // namespace lumora
