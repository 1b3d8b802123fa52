/*
 * Checks how BMP files held in memory become frames, and which files are refused. Each test
 * describes a file in a BmpLayout, has BuildBmp turn it into bytes and passes those to
 * ReadBitmapFile, whose result is empty on failure. The frames keep their rows bottom-up and
 * padded to four bytes, so expected rows include the padding. Plain layouts come first, then
 * run-length data and colour masks, then a write and re-read, and last a table of damaged files
 * that must give no frame.
 */
#include "sources/pictures/bitmap_file_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "picture_fixtures.h"

namespace lumora {
namespace {

using testing::BmpLayout;
using testing::BuildBmp;

// Takes flat blue, green, red triples. k counts input bytes, so the extra byte follows each third
// one: {0, 0, 0, 255, 255, 255} gives 8 bytes with 0x77 at positions 3 and 7. The nonzero filler
// shows whether the reader clears the reserved byte. Any entry size but 4 leaves the triples
// packed.
std::vector<std::uint8_t> Palette(std::initializer_list<std::uint8_t> bgr, int entry_size = 4) {
  std::vector<std::uint8_t> out;
  std::size_t k = 0;
  for (std::uint8_t b : bgr) {
    out.push_back(b);
    if (++k % 3 == 0 && entry_size == 4)
      out.push_back(0x77);  // reserved byte, which the frame clears
  }
  return out;
}

// Row 0 is the bottom row. The copy includes the padding bytes up to the stride.
std::vector<std::uint8_t> Row(const FrameBitmap& frame, int y_from_bottom) {
  const auto row = frame.Row(y_from_bottom);
  return std::vector<std::uint8_t>(row.begin(), row.end());
}

TEST(ReadBitmapFileTest, OneBitFileStaysOneBitWithItsTwoColours) {
  BmpLayout s;
  s.width = 5;
  s.height = 2;
  s.bits = 1;
  s.palette = Palette({0, 0, 0, 255, 255, 255});
  // The leftmost pixel is the highest bit: 0xA8 is 10101 and 0x50 is 01010 for the five pixels,
  // and each row is padded to four bytes.
  s.pixels = {0xA8, 0, 0, 0, 0x50, 0, 0, 0};
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bits_per_pixel, 1);
  EXPECT_EQ(frame->stride, 4);
  ASSERT_EQ(frame->palette.size(), 2u);
  EXPECT_EQ(frame->palette[1], (RgbQuad{255, 255, 255, 0}));
  EXPECT_EQ(frame->pixels, s.pixels);
  EXPECT_FALSE(frame->has_alpha);
}

TEST(ReadBitmapFileTest, UncompressedDepthsAreCopiedWithTheirStride) {
  struct Case {
    std::uint16_t bits;
    std::int32_t width;
    std::int32_t stride;
    std::size_t palette_entries;
  };
  // The stride is the row's bits rounded up to a multiple of 32: five 24-bit pixels are 120 bits,
  // hence 16 bytes, and three 4-bit pixels are 12 bits, hence 4.
  for (const Case& c : {Case{4, 3, 4, 16}, Case{8, 5, 8, 256}, Case{16, 3, 8, 0}, Case{24, 2, 8, 0},
                        Case{24, 5, 16, 0}, Case{32, 3, 12, 0}}) {
    SCOPED_TRACE(c.bits);
    BmpLayout s;
    s.width = c.width;
    s.height = 3;
    s.bits = c.bits;
    s.palette.assign(c.palette_entries * 4, 0x10);
    // Multiples of 7 stay distinct modulo 256 over these short buffers, so a row copied from the
    // wrong place shows up.
    for (int i = 0; i < c.stride * 3; ++i)
      s.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    const auto frame = ReadBitmapFile(BuildBmp(s));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, 3);
    EXPECT_EQ(frame->bits_per_pixel, c.bits);
    EXPECT_EQ(frame->stride, c.stride);
    EXPECT_EQ(frame->palette.size(), c.palette_entries);
    EXPECT_EQ(frame->pixels, s.pixels);
    // This holds for 32 bits too: a nonzero fourth byte alone does not make a frame count as
    // having alpha.
    EXPECT_FALSE(frame->has_alpha);
  }
}

TEST(ReadBitmapFileTest, EightBitGreyKeepsItsOwnShortColourTable) {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  // The frame keeps the declared three entries and is not filled up to the 256 that 8 bits could
  // index.
  s.colors_used = 3;
  s.palette = Palette({0, 0, 0, 128, 128, 128, 255, 255, 255});
  s.pixels = {2, 1, 0, 0};
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->palette.size(), 3u);
  EXPECT_EQ(frame->palette[1], (RgbQuad{128, 128, 128, 0}));
  EXPECT_EQ(frame->pixels, s.pixels);
}

TEST(ReadBitmapFileTest, TopDownFileIsTurnedBottomUp) {
  BmpLayout s;
  s.width = 1;
  // A negative height marks a file stored top row first. The frame reports it as positive and
  // reverses the rows, so the file's last row becomes row 0.
  s.height = -3;
  s.bits = 24;
  s.pixels = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};  // top row first
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->height, 3);
  EXPECT_EQ(Row(*frame, 0), (std::vector<std::uint8_t>{3, 3, 3, 0}));
  EXPECT_EQ(Row(*frame, 2), (std::vector<std::uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(frame->RowFromTop(0)[0], 1);
}

TEST(ReadBitmapFileTest, CoreHeaderWithThreeByteColourTable) {
  BmpLayout s;
  // The 12-byte header goes with three-byte palette entries that have no reserved byte, so entry 1
  // starts at offset 3. The table has all 16 entries that 4 bits can index.
  s.header_size = 12;
  s.width = 2;
  s.height = 2;
  s.bits = 4;
  std::vector<std::uint8_t> palette(16 * 3, 0);
  palette[3] = 10;  // entry 1: blue 10, green 20, red 30
  palette[4] = 20;
  palette[5] = 30;
  s.palette = palette;
  s.pixels = {0x10, 0, 0, 0, 0x01, 0, 0, 0};
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bits_per_pixel, 4);
  ASSERT_EQ(frame->palette.size(), 16u);
  EXPECT_EQ(frame->palette[1], (RgbQuad{10, 20, 30, 0}));
  EXPECT_EQ(frame->pixels, s.pixels);
}

TEST(ReadBitmapFileTest, Rle8RunsAbsoluteRunsDeltaAndLineEnds) {
  BmpLayout s;
  s.width = 5;
  s.height = 3;
  s.bits = 8;
  s.compression = 1;
  s.palette.assign(4 * 256, 0);
  s.pixels = {
      3, 7,              // bottom row: three 7s
      0, 3, 1, 2, 3, 0,  // absolute run of three, padded
      0, 0,              // end of line
      0, 2, 2, 1,        // delta: right 2, up 1 (to the top row)
      2, 9,              // two 9s at x 2..3
      0, 1,              // end of bitmap
  };
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->stride, 8);
  // The absolute run holds 1, 2, 3 for x 3 to 5, but the picture is five wide: the 3 is dropped,
  // though the stride has room for it.
  EXPECT_EQ(Row(*frame, 0), (std::vector<std::uint8_t>{7, 7, 7, 1, 2, 0, 0, 0}));
  // The delta jumped over this row, and pixels that no code writes are 0.
  EXPECT_EQ(Row(*frame, 1), (std::vector<std::uint8_t>(8, 0)));
  EXPECT_EQ(Row(*frame, 2), (std::vector<std::uint8_t>{0, 0, 9, 9, 0, 0, 0, 0}));
}

// A delta moves relative to the current position, not to the start of the row.
TEST(ReadBitmapFileTest, Rle8DeltaMovesFromTheCurrentPosition) {
  BmpLayout s;
  s.width = 8;
  s.height = 3;
  s.bits = 8;
  s.compression = 1;
  s.palette.assign(4 * 256, 0);
  s.pixels = {
      3, 7,        // bottom row: three 7s, x is 3
      0, 2, 2, 1,  // delta: right 2, up 1: x 5 of the middle row
      1, 5,        // one 5
      0, 2, 1, 1,  // delta: right 1, up 1: x 7 of the top row
      1, 6,        // one 6
      0, 1,        // end of bitmap
  };
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  EXPECT_EQ(Row(*frame, 0), (std::vector<std::uint8_t>{7, 7, 7, 0, 0, 0, 0, 0}));
  // A delta counted from the start of the row would put the 5 at x 2 and the 6 at x 1. The test
  // above cannot tell the two apart, because its delta follows an end of line, where x is 0.
  EXPECT_EQ(Row(*frame, 1), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 5, 0, 0}));
  EXPECT_EQ(Row(*frame, 2), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 6}));
}

TEST(ReadBitmapFileTest, Rle4PacksNibbles) {
  BmpLayout s;
  s.width = 6;
  s.height = 2;
  s.bits = 4;
  s.compression = 2;
  s.palette.assign(16 * 4, 0);
  s.pixels = {
      5, 0x12,              // 1 2 1 2 1
      0, 0,                 // end of line
      0, 3,    0xAB, 0xC0,  // absolute: A B C (two bytes, already even)
      0, 1,
  };
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  // An encoded run alternates the two nibbles of its byte. Five pixels fill two bytes and the high
  // half of the third; the sixth pixel is not written and stays 0.
  EXPECT_EQ(Row(*frame, 0), (std::vector<std::uint8_t>{0x12, 0x12, 0x10, 0}));
  EXPECT_EQ(Row(*frame, 1), (std::vector<std::uint8_t>{0xAB, 0xC0, 0x00, 0}));
}

TEST(ReadBitmapFileTest, BitFields) {
  // Masks that match the frame's own layout, 5-5-5 at 16 bits or 8-8-8 at 32, let the pixels be
  // copied. Other masks make the reader pull out each channel, scale it to 0 to 255 and store
  // blue, green, red, plus alpha if there is a mask for it.
  struct Case {
    const char* name;
    // With 40 bytes the masks follow the header; the larger headers contain them.
    std::uint32_t header_size;
    std::uint16_t bits;
    std::uint32_t compression;
    // Red, green, blue and, in the larger headers, alpha. An alpha mask of 0 means no alpha.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint8_t> pixel;  // one pixel, padded row
    std::uint16_t frame_bits;
    bool has_alpha;
    std::vector<std::uint8_t> frame_row;
  };
  // In the last case the bytes 0x21, 0xF3 form 0xF321: alpha F, red 3, green 2, blue 1. Four bits
  // scale by 17, so 3 becomes 0x33 and F becomes 0xFF.
  const std::vector<Case> cases = {
      {"16-bit 5-5-5 masks: copied",
       40,
       16,
       3,
       {0x7C00, 0x03E0, 0x001F},
       {0x1F, 0x7C, 0, 0},
       16,
       false,
       {0x1F, 0x7C, 0, 0}},
      {"16-bit 5-6-5: expanded to 24",
       40,
       16,
       3,
       {0xF800, 0x07E0, 0x001F},
       {0x1F, 0xF8, 0, 0},
       24,
       false,
       {255, 0, 255, 0}},
      {"16-bit 5-6-5, masks in a V4 header",
       108,
       16,
       3,
       {0xF800, 0x07E0, 0x001F, 0},
       {0xE0, 0x07, 0, 0},
       24,
       false,
       {0, 255, 0, 0}},
      {"32-bit 8-8-8: copied",
       40,
       32,
       3,
       {0xFF0000, 0xFF00, 0xFF},
       {1, 2, 3, 4},
       32,
       false,
       {1, 2, 3, 4}},
      {"32-bit with alpha in a V5 header: copied, alpha",
       124,
       32,
       3,
       {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       {1, 2, 3, 4},
       32,
       true,
       {1, 2, 3, 4}},
      {"32-bit R and B swapped: expanded",
       40,
       32,
       3,
       {0xFF, 0xFF00, 0xFF0000},
       {1, 2, 3, 4},
       24,
       false,
       {3, 2, 1, 0}},
      {"16-bit 4-4-4-4 with alpha: expanded to 32",
       56,
       16,
       3,
       {0x0F00, 0x00F0, 0x000F, 0xF000},
       {0x21, 0xF3, 0, 0},
       32,
       true,
       {0x11, 0x22, 0x33, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout s;
    s.header_size = c.header_size;
    s.width = 1;
    s.height = 1;
    s.bits = c.bits;
    s.compression = c.compression;
    s.masks = c.masks;
    s.pixels = c.pixel;
    const auto frame = ReadBitmapFile(BuildBmp(s));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bits_per_pixel, c.frame_bits);
    EXPECT_EQ(frame->has_alpha, c.has_alpha);
    EXPECT_EQ(frame->pixels, c.frame_row);
  }
}

TEST(ReadBitmapFileTest, WrittenFrameReadsBackTheSame) {
  BmpLayout s;
  s.width = 3;
  s.height = 2;
  s.bits = 8;
  s.colors_used = 2;
  s.palette = Palette({1, 2, 3, 4, 5, 6});
  s.pixels = {0, 1, 0, 0, 1, 1, 0, 0};
  const auto frame = ReadBitmapFile(BuildBmp(s));
  ASSERT_TRUE(frame);
  const auto again = ReadBitmapFile(WriteBitmapFile(*frame));
  ASSERT_TRUE(again);
  // The comparison is with the first frame and not with s.palette, whose reserved bytes the first
  // read has already cleared. The table must also come back with two entries, not 256.
  EXPECT_EQ(again->palette, frame->palette);
  EXPECT_EQ(again->pixels, frame->pixels);
  EXPECT_EQ(again->bits_per_pixel, 8);
}

TEST(ReadBitmapFileTest, MalformedFilesFailCleanly) {
  // A complete 2 x 2 picture: two palette entries of four bytes, and two rows of two pixels plus
  // two padding bytes. The cases below start from it and spoil one property, apart from the core
  // header case, which builds its own.
  auto valid = [] {
    BmpLayout s;
    s.width = 2;
    s.height = 2;
    s.bits = 8;
    s.colors_used = 2;
    s.palette.assign(8, 0);
    s.pixels.assign(8, 1);
    return s;
  };
  // Stores v low byte first, as BMP files do. Offset 10 is the pixel data offset in the file
  // header, and 14 is the size field that opens the info header.
  auto put32 = [](std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      f[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  std::vector<Case> cases;
  // If the base file itself were refused, the cases below would pass without testing anything.
  ASSERT_TRUE(ReadBitmapFile(BuildBmp(valid())));
  {
    auto f = BuildBmp(valid());
    f[0] = 0xFF;
    f[1] = 0xD8;  // JPEG data
    cases.push_back({"not BM", f});
  }
  {
    auto f = BuildBmp(valid());
    // Even a missing padding byte at the end of the last row is enough for refusal.
    f.resize(f.size() - 1);
    cases.push_back({"pixels cut short", f});
  }
  {
    auto f = BuildBmp(valid());
    // 20 bytes end inside the width field, which occupies bytes 18 to 21.
    f.resize(20);
    cases.push_back({"headers cut short", f});
  }
  cases.push_back({"empty", {}});
  {
    auto f = BuildBmp(valid());
    put32(f, 10, 0xFFFFFFF0);
    cases.push_back({"pixel offset past the end", f});
  }
  {
    auto f = BuildBmp(valid());
    // Adding the 14 bytes of the file header to this size would overflow a signed 32-bit sum.
    put32(f, 14, 0x7FFFFFFF);
    cases.push_back({"header size past the end", f});
  }
  {
    auto f = BuildBmp(valid());
    put32(f, 14, 20);
    cases.push_back({"unknown header size", f});
  }
  {
    auto s = valid();
    s.colors_used = 257;
    cases.push_back({"palette larger than the depth allows", BuildBmp(s)});
  }
  {
    auto s = valid();
    // 200 is allowed at this depth, so only the length can give it away: 800 bytes of palette are
    // declared.
    s.colors_used = 200;  // only 2 entries present
    cases.push_back({"palette past the end", BuildBmp(s)});
  }
  // 0x40000000 * 4 is 2^32, which wraps to 0 in 32 bits, and 0x80000000 is the one negative height
  // whose sign cannot be turned in 32 bits.
  for (auto [w, h] : {std::pair{0, 2},
                      {-2, 2},
                      {2, 0},
                      {0x7FFFFFFF, 0x7FFFFFFF},
                      {0x40000000, 4},
                      {2, static_cast<std::int32_t>(0x80000000)}}) {
    auto s = valid();
    s.width = w;
    s.height = h;
    cases.push_back({"bad or overflowing size", BuildBmp(s)});
  }
  for (std::uint16_t bits : {0, 2, 7, 48, 64}) {
    auto s = valid();
    s.bits = bits;
    cases.push_back({"unknown depth", BuildBmp(s)});
  }
  for (std::uint32_t compression : {4u, 5u, 7u, 1u /* RLE8 with 24 bits */}) {
    auto s = valid();
    s.bits = 24;
    s.palette.clear();
    s.colors_used = 0;
    s.compression = compression;
    // Two 24-bit pixels take 6 bytes, padded to 8, so 16 bytes fill both rows and only the
    // compression is wrong.
    s.pixels.assign(16, 0);
    cases.push_back({"compression that does not fit", BuildBmp(s)});
  }
  {
    auto s = valid();
    s.compression = 1;
    s.height = -2;
    cases.push_back({"top-down RLE", BuildBmp(s)});
  }
  {
    auto s = valid();
    s.compression = 1;
    // Pixels beyond the width may be dropped, but the bytes of a run must still be present.
    s.pixels = {2, 1, 0, 0, 0, 5, 1};  // absolute run of 5 with one byte present
    cases.push_back({"RLE absolute run past the end", BuildBmp(s)});
  }
  {
    auto s = valid();
    s.compression = 1;
    // An explicit end of bitmap may leave pixels unwritten, as in the RLE tests above; data that
    // simply stops may not.
    s.pixels = {2, 1, 0, 0};  // one row of two, then nothing
    cases.push_back({"RLE ends before the picture does", BuildBmp(s)});
  }
  {
    auto s = valid();
    s.bits = 16;
    s.palette.clear();
    s.colors_used = 0;
    s.compression = 3;
    // 0xF0F0 covers bits 4 to 7 and 12 to 15. It overlaps neither other mask, so the gap is the
    // only fault.
    s.masks = {0xF0F0, 0x0F00, 0x000F};
    cases.push_back({"mask with a gap", BuildBmp(s)});
  }
  {
    auto s = valid();
    s.bits = 16;
    s.palette.clear();
    s.colors_used = 0;
    s.compression = 3;
    s.pixels.clear();
    auto f = BuildBmp(s);
    // These 58 bytes have room for one mask after the two headers, where three are needed.
    f.resize(14 + 40 + 4);  // masks cut short
    cases.push_back({"masks cut short", f});
  }
  {
    BmpLayout s;
    s.header_size = 12;
    s.width = 1;
    s.height = 1;
    s.bits = 32;
    s.pixels.assign(4, 0);
    cases.push_back({"core header with 32 bits", BuildBmp(s)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-fatal check, so one wrongly accepted file does not hide the cases after it.
    EXPECT_FALSE(ReadBitmapFile(c.file));
  }
}

}  // namespace
}  // namespace lumora
