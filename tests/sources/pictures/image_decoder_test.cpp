/*
 * Checks that picture files of several formats arrive as frames with the expected layout.
 * ChooseDecodeRoute picks a path by extension: names whose extension starts with "bmp" go to the
 * bitmap reader, the others to the general decoder. The DecoderTest fixture writes each picture
 * into a temporary directory, through Qt's writer or from bytes built by hand, and DecodeImageFile
 * reads it back. The expected frames store rows bottom-up, padded to four bytes, with colours in
 * blue, green, red order.
 */
#include "sources/pictures/image_decoder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <filesystem>

#include "picture_fixtures.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

using testing::BuildBmp;
using testing::BuildGif;
using testing::WriteFile;

class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    ASSERT_FALSE(dir_.empty());
  }

  // A negative quality leaves the writer at its default. The write is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  std::filesystem::path Save(const QImage& image, const char* name, const char* format,
                             int quality = -1) {
    const std::filesystem::path path = dir_ / name;
    QImageWriter writer(QString::fromStdString(path.string()), format);
    if (quality >= 0)
      writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << name << ": " << writer.errorString().toStdString();
    return path;
  }

  std::filesystem::path SmallBmp(const char* name) {
    testing::BmpLayout s;
    s.width = 2;
    s.height = 1;
    s.bits = 24;
    // Two 3-byte pixels take 6 bytes, and the two zeros pad the row to a multiple of four.
    s.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    const std::filesystem::path path = dir_ / name;
    WriteFile(path, BuildBmp(s));
    return path;
  }

  testing::TempDir temp_{"lumora2-pic"};
  std::filesystem::path dir_;
};

// A picture whose pixels differ by position, so that orientation faults show.
QImage Pattern(int width, int height, QImage::Format format) {
  // Drawn as ARGB32 and converted afterwards, because setPixel on an indexed image takes a table
  // index, not a colour. The factors stay within a byte up to 7 x 5 pixels: 6 * 40 and 4 * 60 are
  // both 240.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba(x * 40, y * 60, 200, 255));
  return image.convertToFormat(format);
}

TEST(RouteTest, ExtensionIsLoweredAndTestedAsAPrefix) {
  struct Case {
    const char* path;
    DecodeRoute route;
  };
  // The extension is whatever follows the last dot of the whole path. "/a.b/bmp" thus yields
  // "b/bmp", which does not start with "bmp", while a bare "bmp" has no dot and counts as a whole.
  for (const Case& c :
       {Case{"X.BMP", DecodeRoute::kBitmap}, Case{"x.bmpx", DecodeRoute::kBitmap},
        Case{"bmp", DecodeRoute::kBitmap},
        // The extension is taken from the whole path, as the files are named.
        Case{"/a.b/bmp", DecodeRoute::kDecoder}, Case{"x.dib", DecodeRoute::kDecoder},
        Case{"x.jpeg", DecodeRoute::kDecoder}, Case{"x.tif", DecodeRoute::kDecoder},
        Case{"/pics.bmp/x.png", DecodeRoute::kDecoder}})
    EXPECT_EQ(ChooseDecodeRoute(c.path), c.route) << c.path;
}

// The stride of 8 is the 6 bytes of the two pixels rounded up, and the padding bytes are part of
// the expected pixels.
TEST_F(DecoderTest, BitmapRouteTakesUpperCaseAndLongerExtensions) {
  for (const char* name : {"X.BMP", "x.bmpx"}) {
    const auto frame = DecodeImageFile(SmallBmp(name));
    ASSERT_TRUE(frame) << name;
    EXPECT_EQ(frame->bits_per_pixel, 24);
    EXPECT_EQ(frame->stride, 8);
    EXPECT_EQ(frame->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
  }
}

// The same JPEG bytes decode under ".jpg" and fail under ".bmp", so the name alone selects the
// reader and a failure there is final.
TEST_F(DecoderTest, BitmapRouteNeverFallsBackToTheDecoder) {
  const std::filesystem::path jpeg = Save(Pattern(4, 4, QImage::Format_RGB32), "a.jpg", "jpeg");
  std::filesystem::copy_file(jpeg, dir_ / "a.bmp");
  EXPECT_TRUE(DecodeImageFile(jpeg));
  EXPECT_FALSE(DecodeImageFile(dir_ / "a.bmp"));
  // A bitmap under another name goes to the decoder, which reads it too.
  std::filesystem::copy_file(SmallBmp("b.bmp"), dir_ / "b.dib");
  EXPECT_TRUE(DecodeImageFile(dir_ / "b.dib"));
}

TEST_F(DecoderTest, MissingOrBrokenFilesFail) {
  EXPECT_FALSE(DecodeImageFile(dir_ / "missing.png"));
  EXPECT_FALSE(DecodeImageFile(dir_ / "missing.bmp"));
  // A directory is a path that exists but holds no picture data, so it must fail like a missing
  // file.
  EXPECT_FALSE(DecodeImageFile(dir_));
  WriteFile(dir_ / "junk.png", {1, 2, 3, 4, 5});
  EXPECT_FALSE(DecodeImageFile(dir_ / "junk.png"));
  WriteFile(dir_ / "empty.jpg", {});
  EXPECT_FALSE(DecodeImageFile(dir_ / "empty.jpg"));
}

// Each row gives a source image, the format to write, and the depth, palette size and alpha flag
// expected back. Sources with 16 bits per channel, grey included, come back as 32-bit frames, so a
// depth of 32 alone does not mean alpha: "deep.png" has 32 bits and has_alpha false.
TEST_F(DecoderTest, PixelFormatsFollowTheSourceFormat) {
  struct Case {
    const char* name;
    QImage image;
    const char* format;
    std::uint16_t bits;
    std::size_t palette;
    bool has_alpha;
  };
  QImage indexed = Pattern(5, 3, QImage::Format_RGB32)
                       .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  // Nine pixels need a second byte in each row, which exercises the rounding: (9 + 31) / 32 * 4
  // gives a stride of 4.
  QImage mono(9, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(10, 20, 30), qRgb(200, 210, 220)});
  mono.fill(0);
  mono.setPixel(1, 0, 1);
  QImage translucent = Pattern(4, 3, QImage::Format_ARGB32);
  // The pattern is fully opaque, so this one pixel is what makes the image translucent.
  translucent.setPixel(0, 0, qRgba(1, 2, 3, 128));
  const std::vector<Case> cases = {
      {"colour.jpg", Pattern(7, 5, QImage::Format_RGB32), "jpeg", 24, 0, false},
      {"grey.jpg", Pattern(7, 5, QImage::Format_Grayscale8), "jpeg", 8, 256, false},
      {"opaque.png", Pattern(7, 5, QImage::Format_RGB32), "png", 24, 0, false},
      {"alpha.png", translucent, "png", 32, 0, true},
      {"deep.png", Pattern(7, 5, QImage::Format_RGBX64), "png", 32, 0, false},
      {"deep-alpha.png", translucent.convertToFormat(QImage::Format_RGBA64), "png", 32, 0, true},
      {"grey.png", Pattern(7, 5, QImage::Format_Grayscale8), "png", 8, 256, false},
      {"grey16.png", Pattern(7, 5, QImage::Format_Grayscale16), "png", 32, 0, false},
      {"indexed.png", indexed, "png", 8, static_cast<std::size_t>(indexed.colorCount()), false},
      {"mono.png", mono, "png", 1, 2, false},
      {"colour.tif", Pattern(7, 5, QImage::Format_RGB32), "tiff", 24, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = DecodeImageFile(Save(c.image, c.name, c.format, 100));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, c.image.width());
    EXPECT_EQ(frame->height, c.image.height());
    EXPECT_EQ(frame->bits_per_pixel, c.bits);
    // Rows are rounded up to whole 32-bit units: 7 pixels of 24 bits are 168 bits, and (168 + 31)
    // / 32 * 4 gives 24 bytes for 21 bytes of colour.
    EXPECT_EQ(frame->stride, ((c.image.width() * c.bits + 31) / 32) * 4);
    EXPECT_EQ(frame->palette.size(), c.palette);
    EXPECT_EQ(frame->has_alpha, c.has_alpha);
    EXPECT_EQ(frame->pixels.size(), static_cast<std::size_t>(frame->stride) * frame->height);
    for (const RgbQuad& q : frame->palette)
      EXPECT_EQ(q.reserved, 0);
  }
}

// Row counts from the bottom line and RowFromTop from the top, so in this picture of two rows
// Row(0) holds y 1. Pixel x starts at byte 3 * x.
TEST_F(DecoderTest, PixelsLandBottomUpInWindowsOrder) {
  const QImage image = Pattern(3, 2, QImage::Format_RGB32);
  const auto png = DecodeImageFile(Save(image, "p.png", "png"));
  ASSERT_TRUE(png);
  // Top-left pixel (x 0, y 0) is the first pixel of the last stored row: blue, green, red.
  EXPECT_EQ(png->RowFromTop(0)[0], 200);
  EXPECT_EQ(png->RowFromTop(0)[1], 0);
  EXPECT_EQ(png->RowFromTop(0)[2], 0);
  // x 2, y 1: red 80, green 60.
  EXPECT_EQ(png->Row(0)[6], 200);
  EXPECT_EQ(png->Row(0)[7], 60);
  EXPECT_EQ(png->Row(0)[8], 80);
  EXPECT_EQ(png->stride, 12);
  EXPECT_EQ(png->Row(0)[9], 0);  // padding stays zero

  QImage translucent(1, 1, QImage::Format_ARGB32);
  // With an alpha of 64 a premultiplied red would be about 25 instead of 100, so the two forms
  // cannot be confused.
  translucent.setPixel(0, 0, qRgba(100, 50, 25, 64));
  const auto alpha = DecodeImageFile(Save(translucent, "t.png", "png"));
  ASSERT_TRUE(alpha);
  // Straight, not premultiplied.
  EXPECT_EQ(alpha->pixels, (std::vector<std::uint8_t>{25, 50, 100, 64}));

  const auto grey = DecodeImageFile(Save(Pattern(2, 2, QImage::Format_Grayscale8), "g.png", "png"));
  ASSERT_TRUE(grey);
  // Grey pictures are indexed through a ramp in which entry n is the grey level n.
  EXPECT_EQ(grey->palette[77], (RgbQuad{77, 77, 77, 0}));
}

// The width of 53 is three steps of sixteen pixels plus five left over. The colour formulas stay
// within 0 to 255 over the whole picture, so no value wraps and hides a misplaced pixel.
TEST_F(DecoderTest, EveryPixelOfAWidePictureArrives) {
  // Wide enough for the sixteen-pixel steps of the 24-bit packing, with a remainder.
  QImage image(53, 4, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x * 4, y * 50 + x, 255 - x * 3));
  const auto frame = DecodeImageFile(Save(image, "wide.png", "png"));
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->bits_per_pixel, 24);
  for (int y = 0; y < image.height(); ++y) {
    const auto row = frame->RowFromTop(y);
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      const std::size_t at = static_cast<std::size_t>(x) * 3;
      ASSERT_EQ(row[at], qBlue(c)) << x << "," << y;
      ASSERT_EQ(row[at + 1], qGreen(c)) << x << "," << y;
      ASSERT_EQ(row[at + 2], qRed(c)) << x << "," << y;
    }
    // 53 pixels fill 159 bytes of a 160-byte row, so this checks the single padding byte.
    for (std::size_t at = 53 * 3; at < row.size(); ++at)
      EXPECT_EQ(row[at], 0);
  }
}

// A PNG with a 4-bit colour table (Qt's writer only writes 8-bit ones).
std::vector<std::uint8_t> BuildPng4(int width, int height, const std::vector<std::uint8_t>& rgb,
                                    const std::vector<std::uint8_t>& indices) {
  // The fixed PNG signature, which must come before the first chunk.
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG stores its integers with the most significant byte first.
  auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int k = 3; k >= 0; --k)
      v.push_back(static_cast<std::uint8_t>(x >> (8 * k)));
  };
  // Appends one chunk: length, type, data, checksum. The length counts the data alone, whereas the
  // checksum also covers the four type letters, which is why both are gathered in body first.
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : body) {
      crc ^= b;
      // CRC-32 one bit at a time: the subtraction gives a mask of all ones when the low bit is
      // set, so the polynomial is applied only then.
      for (int k = 0; k < 8; ++k)
        crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc ^ 0xFFFFFFFFu);
  };
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  // Bit depth 4 and colour type 3, which is indexed colour, then default compression, default
  // filtering and no interlacing.
  header.insert(header.end(), {4, 3, 0, 0, 0});
  chunk("IHDR", header);
  chunk("PLTE", rgb);
  QByteArray raw;
  for (int y = 0; y < height; ++y) {
    raw.append('\0');  // no filter
    // Two pixels share a byte, the left one in the high half. An odd width leaves the last low
    // half zero: index 15 at the end of a row becomes 0xF0.
    for (int x = 0; x < width; x += 2) {
      const int hi = indices[static_cast<std::size_t>(y * width + x)];
      const int lo = x + 1 < width ? indices[static_cast<std::size_t>(y * width + x + 1)] : 0;
      raw.append(static_cast<char>(hi << 4 | lo));
    }
  }
  // qCompress puts a four-byte length before the zlib stream, and IDAT must hold the stream alone.
  const QByteArray zlib = qCompress(raw).mid(4);  // drop Qt's length prefix
  chunk("IDAT", std::vector<std::uint8_t>(zlib.begin(), zlib.end()));
  chunk("IEND", {});
  return out;
}

// The bottom row 0, 9, 4 is stored first as 09 40 and the top row 1, 2, 15 follows as 12 F0, each
// padded to four bytes. Palette entry 15 is red 240, green 7, blue 200 in the file and appears
// with blue first in the frame.
TEST_F(DecoderTest, FourBitPalettePngStaysFourBits) {
  std::vector<std::uint8_t> rgb;
  for (int k = 0; k < 16; ++k)
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(k * 16), 7, 200});
  // 3 x 2, top row first.
  WriteFile(dir_ / "p4.png", BuildPng4(3, 2, rgb, {1, 2, 15, 0, 9, 4}));
  const auto frame = DecodeImageFile(dir_ / "p4.png");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bits_per_pixel, 4);
  EXPECT_EQ(frame->stride, 4);
  ASSERT_EQ(frame->palette.size(), 16u);
  EXPECT_EQ(frame->palette[15], (RgbQuad{200, 7, 240, 0}));
  EXPECT_EQ(frame->pixels, (std::vector<std::uint8_t>{0x09, 0x40, 0, 0, 0x12, 0xF0, 0, 0}));
}

// The palette is given as red, green, blue, so the first entry, pure red, becomes 0, 0, 255 in the
// frame. Each row of three indices gets one padding byte, and the lower row 3, 2, 1 comes first.
TEST_F(DecoderTest, GifIsIndexedWithItsPalette) {
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  // 3 x 2, top row first.
  WriteFile(dir_ / "a.gif", BuildGif(3, 2, palette, {{0, 1, 2, 3, 2, 1}}));
  const auto frame = DecodeImageFile(dir_ / "a.gif");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bits_per_pixel, 8);
  EXPECT_EQ(frame->stride, 4);
  ASSERT_EQ(frame->palette.size(), 4u);
  EXPECT_EQ(frame->palette[0], (RgbQuad{0, 0, 255, 0}));
  EXPECT_EQ(frame->palette[3], (RgbQuad{9, 9, 9, 0}));
  EXPECT_FALSE(frame->has_alpha);
  EXPECT_EQ(frame->pixels, (std::vector<std::uint8_t>{3, 2, 1, 0, 0, 1, 2, 0}));
}

// Index 3 is marked transparent, yet the pixel keeps that index and the frame reports no alpha.
TEST_F(DecoderTest, TransparentGifKeepsItsIndices) {
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  WriteFile(dir_ / "t.gif", BuildGif(2, 1, palette, {{3, 1}}, 3));
  const auto frame = DecodeImageFile(dir_ / "t.gif");
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->has_alpha);
  EXPECT_EQ(frame->pixels, (std::vector<std::uint8_t>{3, 1, 0, 0}));
}

// Index 200 lies far beyond the four table entries. The picture must still decode, with its
// indices unchanged.
TEST_F(DecoderTest, GifTransparentIndexOutsideItsTableIsIgnored) {
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  WriteFile(dir_ / "t.gif", BuildGif(2, 1, palette, {{2, 1}}, 200));
  const auto frame = DecodeImageFile(dir_ / "t.gif");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels, (std::vector<std::uint8_t>{2, 1, 0, 0}));
}

// Each frame is filled with its own index, so a 2 or 3 in the result would reveal a later frame.
TEST_F(DecoderTest, AnimatedGifGivesItsFirstFrame) {
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  WriteFile(dir_ / "anim.gif", BuildGif(2, 2, palette, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}));
  const auto frame = DecodeImageFile(dir_ / "anim.gif");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels, (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 1, 0, 0}));
}

}  // namespace
}  // namespace lumora
