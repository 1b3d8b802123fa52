/*
 * Paints a test picture into a tightly packed buffer of three bytes per pixel. The layers go on in
 * a fixed order, each covering what lies beneath: moving bars, grey ramp, running block, then the
 * frame number on its plate. The picture depends only on the size and the frame number, so equal
 * arguments give equal bytes.
 */
#include "sources/camera/test_pattern.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lumora {
namespace {

// Members stand in the byte order of the buffer.
struct Colour {
  std::uint8_t b, g, r;
};

constexpr std::array<Colour, 8> kBars = {{
    {235, 235, 235},  // white
    {16, 235, 235},   // yellow
    {235, 235, 16},   // cyan
    {16, 235, 16},    // green
    {235, 16, 235},   // magenta
    {16, 16, 235},    // red
    {235, 16, 16},    // blue
    {16, 16, 16},     // black
}};

// Segments a..g of a seven-segment digit in bits 0..6.
constexpr std::array<std::uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                    0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Draws into a borrowed buffer and does not check its size; DrawTestPattern does so before
// creating one.
class Canvas {
 public:
  Canvas(std::int32_t width, std::int32_t height, std::span<std::uint8_t> bgr)
      : width_(width), height_(height), bgr_(bgr) {}

  // Clips to the picture, so callers may pass positions outside it: x = -5 with w = 8 paints
  // columns 0 to 2, and a rectangle wholly outside paints nothing.
  void Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Colour c) {
    const std::int32_t x0 = std::max(x, 0);
    const std::int32_t y0 = std::max(y, 0);
    const std::int32_t x1 = std::min(x + w, width_);
    const std::int32_t y1 = std::min(y + h, height_);
    for (std::int32_t row = y0; row < y1; ++row) {
      std::uint8_t* p = bgr_.data() + (static_cast<std::size_t>(row) * width_ + x0) * 3;
      for (std::int32_t col = x0; col < x1; ++col, p += 3) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
    }
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::span<std::uint8_t> bgr_;
};

// `digit` must be 0 to 9, as it indexes kSegments directly. Digit 1 has mask 0x06, which draws
// only b and c, the right-hand side.
void DrawDigit(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               std::int32_t t, int digit, Colour c) {
  const std::uint8_t on = kSegments[static_cast<std::size_t>(digit)];
  // The lower half takes the odd row: a height of 7 splits into 3 and 4, leaving no hole.
  const std::int32_t half = h / 2;
  if (on & 0x01)
    canvas.Fill(x, y, w, t, c);  // a
  if (on & 0x02)
    canvas.Fill(x + w - t, y, t, half, c);  // b
  if (on & 0x04)
    canvas.Fill(x + w - t, y + half, t, h - half, c);  // c
  if (on & 0x08)
    canvas.Fill(x, y + h - t, w, t, c);  // d
  if (on & 0x10)
    canvas.Fill(x, y + half, t, h - half, c);  // e
  if (on & 0x20)
    canvas.Fill(x, y, t, half, c);  // f
  if (on & 0x40)
    canvas.Fill(x, y + half - t / 2, w, t, c);  // g
}

}  // namespace

void DrawTestPattern(std::int32_t width, std::int32_t height, std::uint64_t frame_number,
                     std::span<std::uint8_t> bgr) {
  // A buffer that is too small is left untouched.
  if (width <= 0 || height <= 0 ||
      bgr.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    return;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;

  // Bars, shifted to the right a little more with every frame.
  const std::int64_t step = std::max<std::int32_t>(1, width / 120);
  // Reducing the frame number first keeps the product small. At width 640 the step is 5, so frame
  // 130 gives 650 % 640 = 10.
  const std::int64_t shift = static_cast<std::int64_t>(frame_number % 100000) * step % width;
  for (std::int32_t col = 0; col < width; ++col) {
    // Adding width keeps the dividend from going negative, as shift is below width.
    const std::int64_t source = (col - shift + width) % width;
    // source is at most width - 1, so the index stays within 0 to 7: at width 640, 639 * 8 / 640
    // is 7.
    const Colour c = kBars[static_cast<std::size_t>(source * 8 / width)];
    bgr[static_cast<std::size_t>(col) * 3 + 0] = c.b;
    bgr[static_cast<std::size_t>(col) * 3 + 1] = c.g;
    bgr[static_cast<std::size_t>(col) * 3 + 2] = c.r;
  }
  // All rows of the bars are alike, so the first is computed and the rest are copied.
  for (std::int32_t row = 1; row < height; ++row)
    std::memcpy(bgr.data() + row * row_bytes, bgr.data(), row_bytes);

  Canvas canvas(width, height, bgr);
  // A grey ramp across the top, so that a picture upside down or mirrored is plain to see.
  const std::int32_t ramp = std::max(1, height / 10);
  for (std::int32_t col = 0; col < width; ++col) {
    const auto level = static_cast<std::uint8_t>(col * 255 / std::max(1, width - 1));
    canvas.Fill(col, 0, 1, ramp, {level, level, level});
  }
  // A block that runs along the bottom quarter.
  const std::int32_t block = std::max(2, height / 8);
  // At 640x480 the block is 60 wide and travel is 580; at 4 pixels a frame it starts again after
  // 145 frames.
  const std::int32_t travel = std::max(1, width - block);
  const auto block_x =
      static_cast<std::int32_t>(frame_number * 4 % static_cast<std::uint64_t>(travel));
  canvas.Fill(block_x, height - block - height / 16, block, block, {255, 255, 255});

  // The frame number, six digits on a dark plate in the middle.
  constexpr int kDigits = 6;
  // At 640x480 this gives digits of 48x96, thickness 12 and gap 24, so a plate of 456x144 at (92,
  // 168). In a narrow picture plate_x turns negative and Fill clips the plate.
  const std::int32_t digit_h = std::max(7, height / 5);
  const std::int32_t digit_w = std::max(4, digit_h / 2);
  const std::int32_t thickness = std::max(1, digit_h / 8);
  const std::int32_t gap = thickness * 2;
  const std::int32_t plate_w = kDigits * digit_w + (kDigits + 1) * gap;
  const std::int32_t plate_h = digit_h + 2 * gap;
  const std::int32_t plate_x = (width - plate_w) / 2;
  const std::int32_t plate_y = (height - plate_h) / 2;
  canvas.Fill(plate_x, plate_y, plate_w, plate_h, {40, 40, 40});
  // Digits are peeled off from the right, with leading zeros: frame 42 shows 000042, and the
  // display returns to 000000 after 999999.
  std::uint64_t value = frame_number % 1000000;
  for (int i = kDigits - 1; i >= 0; --i) {
    const std::int32_t x = plate_x + gap + i * (digit_w + gap);
    DrawDigit(canvas, x, plate_y + gap, digit_w, digit_h, thickness, static_cast<int>(value % 10),
              {80, 255, 255});
    value /= 10;
  }
}

}  // namespace lumora
