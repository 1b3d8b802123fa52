// The bitmap writer's one-pass paths (24-bit and 8-bit into every kind, YUY2 into kinds 0 and 1)
// against a per-pixel model written from the mapping in pixel_write.h: every byte of every plane,
// for
// widths around the kernels' blocks of 16 and 32 pixels, rectangles at even and odd x (inside,
// left of and above the image), bottom-up and top-down pictures, colours at the ends of the range
// where the chroma sums saturate, and grey and coloured colour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "pixel_write.h"

namespace {

using kt410sim::WriteBitmap;
using kt410sim::WriteTarget;
using lumora::testing::MakeBitmap;
using lumora::testing::TestBitmap;

// Each case builds a pseudo-random picture, writes it with WriteBitmap into one Image and with
// Model into a second of the same shape, then counts differing bytes plane by plane. Model is the
// reference: it walks the image's pixels and looks up the source pixel for each, so clipping falls
// out of one range check. Both images start with the same filler, so a byte written outside the
// rectangle shows up just like a wrong colour. Seeds are fixed, so a failing case repeats exactly.
constexpr std::uint32_t kFourCcYuy2 = 0x32595559;

int Clamp(int v) {
  return std::clamp(v, 0, 255);
}

// Owns the planes one write goes to. Kind 0 has only the image plane, kind 1 adds a plane of
// interleaved U and V, and kind 4 holds red, green and blue in three planes. Every byte starts at
// 7, so untouched bytes can be told from written ones.
struct Image {
  int kind, width, height;
  std::vector<std::uint8_t> image, first, second;
  Image(int k, int w, int h, int first_width = -1, int first_height = -1)
      : kind(k), width(w), height(h) {
    image.assign(static_cast<std::size_t>(w) * h, 7);
    if (k == 1 || k == 4) {
      // The first plane takes the image's size unless a positive one is given; fw and fh stay 0
      // for kind 0.
      fw = first_width > 0 ? first_width : w;
      fh = first_height > 0 ? first_height : h;
      first.assign(static_cast<std::size_t>(fw) * fh, 7);
    }
    if (k == 4)
      second.assign(image.size(), 7);
  }
  // The target points into this object's vectors, so the Image must outlive it and its planes must
  // not be resized meanwhile.
  WriteTarget Target() {
    WriteTarget t;
    t.kind = kind;
    t.image = {image.data(), width, height};
    if (!first.empty())
      t.first = {first.data(), fw, fh};
    if (!second.empty())
      t.second = {second.data(), width, height};
    return t;
  }
  int fw = 0, fh = 0;
};

enum class Depth { k24, kYuy2, kGrey8, kColour8 };

const char* NameOf(Depth d) {
  switch (d) {
    case Depth::k24:
      return "24-bit";
    case Depth::kYuy2:
      return "yuy2";
    case Depth::kGrey8:
      return "8-bit grey";
    case Depth::kColour8:
      return "8-bit colour";
  }
  return "";
}

// Advances the caller's seed and uses its top byte. Values below 32 become 0 and those above 223
// become 255, so about a quarter of the bytes sit at the ends of the range.
std::uint8_t Next(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  const std::uint32_t r = seed >> 24;
  return static_cast<std::uint8_t>(r < 32 ? 0 : r > 223 ? 255 : r);
}

// A picture with every byte from a small generator, and some pixels at the ends of the range.
TestBitmap Picture(int width, int height, Depth depth, bool top_down, std::uint32_t seed) {
  TestBitmap b = depth == Depth::kYuy2 ? MakeBitmap(width, height, 16, kFourCcYuy2)
                 : depth == Depth::k24 ? MakeBitmap(width, height, 24)
                                       : MakeBitmap(width, height, 8);  // grey colour table
  for (std::uint8_t& v : b.bits)
    v = Next(seed);
  if (depth == Depth::k24 && width >= 4) {  // pure blue, red, green and white
    const std::uint8_t extremes[4][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
    // These land in the first stored row, which is the bottom line of a bottom-up picture.
    for (int i = 0; i < 4; ++i)
      std::memcpy(b.bits.data() + 3 * i, extremes[i], 3);
  }
  if (depth == Depth::kColour8) {
    // Replaces the grey table: entries start after the 40-byte header, four bytes each, blue
    // first. The fourth byte is left alone.
    for (std::size_t i = 0; i < 256; ++i)
      for (std::size_t c = 0; c < 3; ++c)
        b.header[40 + 4 * i + c] = Next(seed);
  }
  if (top_down) {
    // A negative height at offset 8 of the header marks a top-down picture. b.height stays
    // positive, and Model relies on that.
    const std::int32_t negative = -height;
    std::memcpy(b.header.data() + 8, &negative, 4);
  }
  return b;
}

// The mapping of pixel_write.h, one pixel at a time.
void Model(Image& out, const TestBitmap& b, Depth depth, bool top_down, const std::int32_t* rect) {
  const int sx = rect[0], sy = rect[1];
  const int xlng = std::min(rect[2], b.width), ylng = std::min(rect[3], b.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Position inside the picture. With sx = -7, image column 0 shows picture column 7.
      const int px = x - sx, py = y - sy;
      if (px < 0 || py < 0 || px >= xlng || py >= ylng)
        continue;
      const int row = top_down ? py : b.height - 1 - py;
      const std::uint8_t* r0 = b.bits.data() + static_cast<std::size_t>(row) * b.stride;
      int Y = 0, U = 0, V = 0, R = 0, G = 0, B = 0;
      if (depth == Depth::kYuy2) {
        // Two pixels share four bytes, Y0 U Y1 V. Pixel 3 takes Y from byte 6, U from byte 5 and V
        // from byte 7.
        const std::uint8_t* pair = r0 + 4 * (px / 2);
        Y = pair[(px & 1) * 2];
        U = pair[1];
        V = pair[3];
        // Clamping matters here: Y = 200 with V = 255 gives 200 + 178 = 378, stored as 255.
        R = Clamp(Y + ((359 * (V - 128) + 128) >> 8));
        G = Clamp(Y - ((88 * (U - 128) + 183 * (V - 128) + 128) >> 8));
        B = Clamp(Y + ((454 * (U - 128) + 128) >> 8));
      } else {
        const std::uint8_t* bgr =
            depth == Depth::k24 ? r0 + 3 * px : b.header.data() + 40 + 4 * r0[px];
        B = bgr[0];
        G = bgr[1];
        R = bgr[2];
        // The weights add up to 256, so a grey pixel keeps its value exactly.
        Y = (77 * R + 150 * G + 29 * B + 128) >> 8;
        // These weights add up to 0, so grey gives 128. Pure blue gives 128 + 128 = 256, which
        // clamps to 255; pure red does the same for V.
        U = Clamp(((-43 * R - 85 * G + 128 * B + 128) >> 8) + 128);
        V = Clamp(((128 * R - 107 * G - 21 * B + 128) >> 8) + 128);
      }
      const std::size_t at = static_cast<std::size_t>(y) * out.width + x;
      if (out.kind == 4) {
        out.image[at] = static_cast<std::uint8_t>(R);
        out.first[at] = static_cast<std::uint8_t>(G);
        out.second[at] = static_cast<std::uint8_t>(B);
        continue;
      }
      out.image[at] = static_cast<std::uint8_t>(Y);
      // The UV plane is clipped on its own size, and the parity of the image column x, not of px,
      // picks U or V.
      if (out.kind == 1 && x < out.fw && y < out.fh)
        out.first[static_cast<std::size_t>(y) * out.fw + x] =
            static_cast<std::uint8_t>((x & 1) == 0 ? U : V);
    }
}

// Both planes must have the same size, as only a's is checked. Planes a kind lacks are empty and
// count 0.
int Mismatches(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    n += a[i] != b[i];
  return n;
}

struct Case {
  Depth depth;
  int kind;
  int width;
  std::int32_t sx, sy;
  bool top_down;
};

std::string Describe(const Case& c) {
  return std::string(NameOf(c.depth)) + " kind " + std::to_string(c.kind) + " width " +
         std::to_string(c.width) + " at " + std::to_string(c.sx) + "," + std::to_string(c.sy) +
         (c.top_down ? " top-down" : "");
}

TEST(PixelWriteKernels, EveryByteMatchesThePerPixelMapping) {
  const int widths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 130};
  // Negative offsets cut off the picture's left or top edge. A picture of width 1 at x = -1 misses
  // the image altogether, and the write must still return 0 and change nothing.
  const std::int32_t offsets[][2] = {{0, 0}, {1, 0}, {2, 1}, {5, 2}, {-1, 0}, {-2, -1}, {-7, 1}};
  std::uint32_t seed = 1;
  for (Depth depth : {Depth::k24, Depth::kYuy2, Depth::kGrey8, Depth::kColour8})
    for (int kind : {0, 1, 4})
      for (int width : widths)
        for (const auto& offset : offsets)
          for (bool top_down : {false, true}) {
            const Case c{depth, kind, width, offset[0], offset[1], top_down};
            const int height = 3;
            const TestBitmap b = Picture(width, height, depth, top_down, ++seed);
            const std::int32_t rect[4] = {c.sx, c.sy, width, height};
            // The widest picture at the largest offset ends at column 134 and the lowest at row 4,
            // so nothing is clipped on the right or at the bottom here.
            Image written(kind, 140, 5), expected(kind, 140, 5);
            WriteTarget target = written.Target();
            ASSERT_EQ(WriteBitmap(target, rect, b.bits.data(), b.header.data()), 0) << Describe(c);
            Model(expected, b, depth, top_down, rect);
            EXPECT_EQ(Mismatches(written.image, expected.image), 0) << Describe(c);
            EXPECT_EQ(Mismatches(written.first, expected.first), 0) << Describe(c);
            EXPECT_EQ(Mismatches(written.second, expected.second), 0) << Describe(c);
          }
}

TEST(PixelWriteKernels, ARectangleNarrowerThanThePictureWritesOnlyItsPart) {
  for (Depth depth : {Depth::k24, Depth::kYuy2, Depth::kColour8}) {
    const TestBitmap b = Picture(100, 4, depth, false, 99);
    // Covers columns 3 to 39 and rows 1 to 2, filled from the top left of the picture although its
    // rows are stored bottom-up.
    const std::int32_t rect[4] = {3, 1, 37, 2};
    Image written(1, 64, 4), expected(1, 64, 4);
    WriteTarget target = written.Target();
    ASSERT_EQ(WriteBitmap(target, rect, b.bits.data(), b.header.data()), 0);
    Model(expected, b, depth, false, rect);
    EXPECT_EQ(Mismatches(written.image, expected.image), 0) << NameOf(depth);
    EXPECT_EQ(Mismatches(written.first, expected.first), 0) << NameOf(depth);
  }
}

TEST(PixelWriteKernels, AUvPlaneSmallerThanTheImageIsClippedOnItsOwnSize) {
  for (Depth depth : {Depth::k24, Depth::kYuy2, Depth::kColour8}) {
    const TestBitmap b = Picture(70, 4, depth, false, 7);
    const std::int32_t rect[4] = {0, 0, 70, 4};
    // The UV plane is 40 x 2 under an 80 x 4 image: columns 40 to 69 and rows 2 and 3 receive
    // luminance but no chroma.
    Image written(1, 80, 4, 40, 2), expected(1, 80, 4, 40, 2);
    WriteTarget target = written.Target();
    ASSERT_EQ(WriteBitmap(target, rect, b.bits.data(), b.header.data()), 0);
    Model(expected, b, depth, false, rect);
    EXPECT_EQ(Mismatches(written.image, expected.image), 0) << NameOf(depth);
    EXPECT_EQ(Mismatches(written.first, expected.first), 0) << NameOf(depth);
  }
}

}  // namespace
