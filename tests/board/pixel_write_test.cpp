// The bitmap writer alone: colour mapping onto planes, clipping, every input depth.
#include "pixel_write.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "bitmap_fixture.h"
#include "qm720mul.h"

namespace {

using kt410sim::Plane;
using kt410sim::WriteBitmap;
using kt410sim::WriteTarget;
using lumora::testing::MakeBitmap;
using lumora::testing::PixelAt;

struct Planes {
  Planes(int kind, int w, int h)
      : image(static_cast<std::size_t>(w) * h, 0), first(image.size(), 0), second(image.size(), 0) {
    target.kind = kind;
    target.image = {image.data(), w, h};
    if (kind == 1 || kind == 4)
      target.first = {first.data(), w, h};
    if (kind == 4)
      target.second = {second.data(), w, h};
  }
  std::vector<std::uint8_t> image, first, second;
  WriteTarget target;
  int width() const { return target.image.width; }
  std::uint8_t At(const std::vector<std::uint8_t>& p, int x, int y) const {
    return p[static_cast<std::size_t>(y) * width() + x];
  }
};

TEST(PixelWrite, GreyKeepsItsValueOnEveryKind) {
  auto bitmap = lumora::testing::GreyPatternBitmap(5, 3);
  for (int kind : {0, 1, 4}) {
    Planes planes(kind, 8, 8);
    ASSERT_EQ(WriteBitmap(planes.target, nullptr, bitmap.bits.data(), bitmap.header.data()), 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const auto v = lumora::testing::GreyPattern(x, y);
        EXPECT_EQ(planes.At(planes.image, x, y), v) << kind;
        if (kind == 1) {
          EXPECT_EQ(planes.At(planes.first, x, y), 128);
        }
        if (kind == 4) {
          EXPECT_EQ(planes.At(planes.first, x, y), v);
          EXPECT_EQ(planes.At(planes.second, x, y), v);
        }
      }
  }
}

TEST(PixelWrite, ColourOntoLuminanceAndUvPlanes) {
  auto bitmap = MakeBitmap(2, 1, 32);
  std::uint8_t* p = PixelAt(bitmap, 0, 0, 4);
  p[0] = 0, p[1] = 0, p[2] = 255;  // red, then blue
  p[4] = 255, p[5] = 0, p[6] = 0;
  Planes planes(1, 4, 1);
  ASSERT_EQ(WriteBitmap(planes.target, nullptr, bitmap.bits.data(), bitmap.header.data()), 0);
  EXPECT_EQ(planes.image[0], (77 * 255 + 128) >> 8);
  EXPECT_EQ(planes.image[1], (29 * 255 + 128) >> 8);
  EXPECT_EQ(planes.first[0], ((-43 * 255 + 128) >> 8) + 128);  // U of red at even x
  EXPECT_EQ(planes.first[1], ((-21 * 255 + 128) >> 8) + 128);  // V of blue at odd x
  EXPECT_EQ(planes.image[2], 0);                               // outside the picture
}

TEST(PixelWrite, Yuy2KeepsLuminanceAndChroma) {
  auto bitmap = MakeBitmap(4, 1, 16, 0x32595559);
  const std::uint8_t row[8] = {10, 20, 30, 40, 50, 60, 70, 80};  // Y0 U Y1 V Y2 U Y3 V
  std::memcpy(bitmap.bits.data(), row, 8);
  Planes planes(1, 4, 1);
  ASSERT_EQ(WriteBitmap(planes.target, nullptr, bitmap.bits.data(), bitmap.header.data()), 0);
  EXPECT_EQ(planes.image, (std::vector<std::uint8_t>{10, 30, 50, 70}));
  EXPECT_EQ(planes.first, (std::vector<std::uint8_t>{20, 40, 60, 80}));
}

// Written at an odd sx onto a luminance + UV image, U and V follow the image column (U at even,
// V at odd x), not the column of the write's start.
TEST(PixelWrite, ChromaFollowsTheImageColumnAtAnOddStart) {
  const std::int32_t rect[4] = {1, 0, 4, 1};
  {
    auto bitmap = MakeBitmap(4, 1, 16, 0x32595559);
    const std::uint8_t row[8] = {10, 20, 30, 40, 50, 60, 70, 80};  // Y0 U Y1 V Y2 U Y3 V
    std::memcpy(bitmap.bits.data(), row, 8);
    Planes planes(1, 6, 1);
    ASSERT_EQ(WriteBitmap(planes.target, rect, bitmap.bits.data(), bitmap.header.data()), 0);
    EXPECT_EQ(planes.image, (std::vector<std::uint8_t>{0, 10, 30, 50, 70, 0}));
    // x 1: V of pixel 0; x 2: U of pixel 1; x 3: V of pixel 2; x 4: U of pixel 3.
    EXPECT_EQ(planes.first, (std::vector<std::uint8_t>{0, 40, 20, 80, 60, 0}));
  }
  // A colour picture: the chroma each pixel gets at an even and an odd column, from writes at 0.
  const auto colour = [](std::initializer_list<std::array<std::uint8_t, 3>> pixels) {
    auto bitmap = MakeBitmap(static_cast<int>(pixels.size()), 1, 32);
    int x = 0;
    for (const auto& bgr : pixels) {
      std::uint8_t* p = PixelAt(bitmap, x++, 0, 4);
      p[0] = bgr[0], p[1] = bgr[1], p[2] = bgr[2];
    }
    return bitmap;
  };
  const std::array<std::uint8_t, 3> a = {50, 100, 200};  // blue, green, red
  const std::array<std::uint8_t, 3> b = {200, 100, 50};
  Planes at_zero(1, 4, 1);
  auto ab = colour({a, b});
  ASSERT_EQ(WriteBitmap(at_zero.target, nullptr, ab.bits.data(), ab.header.data()), 0);
  const std::uint8_t u_of_a = at_zero.first[0];
  const std::uint8_t v_of_b = at_zero.first[1];
  Planes swapped(1, 4, 1);
  auto ba = colour({b, a});
  ASSERT_EQ(WriteBitmap(swapped.target, nullptr, ba.bits.data(), ba.header.data()), 0);
  const std::uint8_t u_of_b = swapped.first[0];
  const std::uint8_t v_of_a = swapped.first[1];
  ASSERT_NE(u_of_a, v_of_a);
  ASSERT_NE(u_of_b, v_of_b);
  Planes odd(1, 6, 1);
  const std::int32_t at_one[4] = {1, 0, 2, 1};
  ASSERT_EQ(WriteBitmap(odd.target, at_one, ab.bits.data(), ab.header.data()), 0);
  EXPECT_EQ(odd.first[1], v_of_a);  // odd column: V
  EXPECT_EQ(odd.first[2], u_of_b);  // even column: U
}

TEST(PixelWrite, OneBitUsesItsColourTable) {
  auto bitmap = MakeBitmap(9, 1, 1);
  bitmap.bits[0] = 0xA0;  // 1 0 1 0 0 0 0 0 | 1
  bitmap.bits[1] = 0x80;
  Planes planes(0, 9, 1);
  ASSERT_EQ(WriteBitmap(planes.target, nullptr, bitmap.bits.data(), bitmap.header.data()), 0);
  EXPECT_EQ(planes.image, (std::vector<std::uint8_t>{255, 0, 255, 0, 0, 0, 0, 0, 255}));
}

struct ClipCase {
  std::int32_t rect[4];
  int written;  // pixels set inside a 6 x 4 image
};

TEST(PixelWrite, ClipsToRectangleAndImage) {
  const ClipCase cases[] = {
      {{0, 0, 3, 2}, 6},      // smaller than the picture
      {{4, 3, 10, 10}, 2},    // runs over the right and bottom edge
      {{-2, -1, 10, 10}, 4},  // starts left of and above the image
      {{6, 0, 4, 4}, 0},      // entirely outside
  };
  auto bitmap = MakeBitmap(4, 3, 8);
  std::fill(bitmap.bits.begin(), bitmap.bits.end(), 200);
  for (const ClipCase& c : cases) {
    Planes planes(0, 6, 4);
    ASSERT_EQ(WriteBitmap(planes.target, c.rect, bitmap.bits.data(), bitmap.header.data()), 0);
    EXPECT_EQ(std::count(planes.image.begin(), planes.image.end(), 200), c.written)
        << c.rect[0] << "," << c.rect[1];
  }
}

TEST(PixelWrite, RefusesWhatItCannotWrite) {
  Planes planes(0, 4, 4);
  auto bad_depth = MakeBitmap(2, 2, 4);
  EXPECT_EQ(WriteBitmap(planes.target, nullptr, bad_depth.bits.data(), bad_depth.header.data()),
            QM_ERR_BITMAP);
  auto yuy2_without_code = MakeBitmap(2, 2, 16);
  EXPECT_EQ(WriteBitmap(planes.target, nullptr, yuy2_without_code.bits.data(),
                        yuy2_without_code.header.data()),
            QM_ERR_BITMAP);
  auto ok = MakeBitmap(2, 2, 24);
  const std::int32_t empty_rect[4] = {0, 0, 0, 5};
  EXPECT_EQ(WriteBitmap(planes.target, empty_rect, ok.bits.data(), ok.header.data()),
            QM_ERR_PARAMETER);
  EXPECT_EQ(WriteBitmap(planes.target, nullptr, nullptr, ok.header.data()), QM_ERR_PARAMETER);
}

}  // namespace

namespace {

// The 24-bit kernels work in blocks of 16 or 32 pixels; widths around the blocks check the
// block and tail paths against the per-pixel formula.
TEST(PixelWrite, TwentyFourBitKernelsMatchTheFormula) {
  for (int width : {1, 15, 16, 17, 31, 32, 33, 75, 130}) {
    auto bitmap = lumora::testing::ColourPattern(width, 3);
    Planes mono(0, 140, 3);
    Planes colour(4, 140, 3);
    ASSERT_EQ(WriteBitmap(mono.target, nullptr, bitmap.bits.data(), bitmap.header.data()), 0);
    ASSERT_EQ(WriteBitmap(colour.target, nullptr, bitmap.bits.data(), bitmap.header.data()), 0);
    int mismatches = 0;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 140; ++x) {
        const bool inside = x < width;
        const int r = inside ? lumora::testing::PatternR(x, y) : 0;
        const int g = inside ? lumora::testing::PatternG(x, y) : 0;
        const int b = inside ? lumora::testing::PatternB(x, y) : 0;
        const int luma = inside ? (77 * r + 150 * g + 29 * b + 128) >> 8 : 0;
        mismatches += mono.At(mono.image, x, y) != luma;
        mismatches += colour.At(colour.image, x, y) != r;
        mismatches += colour.At(colour.first, x, y) != g;
        mismatches += colour.At(colour.second, x, y) != b;
      }
    EXPECT_EQ(mismatches, 0) << width;
  }
}

}  // namespace
