#pragma once
// Small generated bottom-up bitmaps in the form WriteBMPImg takes: header + colour table bytes
// and the pixel rows.

#include <cstdint>
#include <cstring>
#include <vector>

namespace lumora::testing {

struct TestBitmap {
  std::vector<std::uint8_t> header;  // 40 bytes + colour table
  std::vector<std::uint8_t> bits;    // rows bottom-up, padded to 4 bytes
  int width = 0;
  int height = 0;
  int stride = 0;
};

inline void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  std::memcpy(out.data() + at, &v, 4);
}

inline TestBitmap MakeBitmap(int width, int height, int bit_count, std::uint32_t compression = 0) {
  TestBitmap b;
  b.width = width;
  b.height = height;
  b.stride =
      compression == 0x32595559 ? ((width + 1) / 2) * 4 : ((width * bit_count + 31) / 32) * 4;
  const int colours = bit_count == 8 ? 256 : bit_count == 1 ? 2 : 0;
  b.header.assign(40 + 4 * colours, 0);
  PutU32(b.header, 0, 40);
  PutU32(b.header, 4, static_cast<std::uint32_t>(width));
  PutU32(b.header, 8, static_cast<std::uint32_t>(height));
  b.header[12] = 1;
  b.header[14] = static_cast<std::uint8_t>(bit_count);
  PutU32(b.header, 16, compression);
  for (int i = 0; i < colours; ++i) {  // grey table (1-bit: black, white)
    const auto v = static_cast<std::uint8_t>(colours == 2 ? i * 255 : i);
    b.header[40 + 4 * i] = v;
    b.header[40 + 4 * i + 1] = v;
    b.header[40 + 4 * i + 2] = v;
  }
  b.bits.assign(static_cast<std::size_t>(b.stride) * height, 0);
  return b;
}

// Address of pixel (x, y), y counted from the top.
inline std::uint8_t* PixelAt(TestBitmap& b, int x, int y, int bytes_per_pixel) {
  return b.bits.data() + static_cast<std::size_t>(b.height - 1 - y) * b.stride +
         static_cast<std::size_t>(x) * bytes_per_pixel;
}

// A colour pattern with every channel varying: R, G, B of pixel (x, y).
inline std::uint8_t PatternR(int x, int y) {
  return static_cast<std::uint8_t>(x * 7 + y);
}
inline std::uint8_t PatternG(int x, int y) {
  return static_cast<std::uint8_t>(x * 3 + y * 5 + 1);
}
inline std::uint8_t PatternB(int x, int y) {
  return static_cast<std::uint8_t>(x + y * 11 + 2);
}

inline TestBitmap ColourPattern(int width, int height) {
  TestBitmap b = MakeBitmap(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = PixelAt(b, x, y, 3);
      p[0] = PatternB(x, y);
      p[1] = PatternG(x, y);
      p[2] = PatternR(x, y);
    }
  return b;
}

inline std::uint8_t GreyPattern(int x, int y) {
  return static_cast<std::uint8_t>(x * 13 + y * 29 + 5);
}

inline TestBitmap GreyPatternBitmap(int width, int height) {
  TestBitmap b = MakeBitmap(width, height, 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      *PixelAt(b, x, y, 1) = GreyPattern(x, y);
  return b;
}

}  // namespace lumora::testing
