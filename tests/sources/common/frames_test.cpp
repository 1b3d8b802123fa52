/*
 * Checks the byte-level helpers for video frames: the tables that stretch compressed-range samples
 * to 0..255, the in-place expansion of YUY2 data, the two layouts of a saved capture file, and the
 * bitmap header with its row stride. The expected values are written out by hand, so a change in
 * rounding, offsets or padding shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sources/common/bitmap_info_header.h"
#include "sources/common/capture_file.h"
#include "sources/common/compress_range.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

// The luma points fit (v - 16) * 255 / 219, rounded and clamped: 20 gives 4.66, so 5. The chroma
// points fit (v - 128) * 255 / 224 + 128: 16 gives 0.5, so 1, and 240 gives 255.5, clamped to 255.
TEST(CompressRange, TablesMatchTheKnownPoints) {
  const CompressRangeTables& t = GetCompressRangeTables();
  EXPECT_EQ(t.luma[16], 0);
  EXPECT_EQ(t.luma[20], 5);
  EXPECT_EQ(t.luma[0], 0);
  EXPECT_EQ(t.luma[235], 255);
  EXPECT_EQ(t.luma[255], 255);
  EXPECT_EQ(t.chroma[15], 0);
  EXPECT_EQ(t.chroma[16], 1);
  EXPECT_EQ(t.chroma[128], 128);
  EXPECT_EQ(t.chroma[240], 255);
  for (int v = 1; v < 256; ++v) {
    EXPECT_GE(t.luma[v], t.luma[v - 1]);
    EXPECT_GE(t.chroma[v], t.chroma[v - 1]);
  }
}

TEST(CompressRange, ExpandsLumaOnEvenAndChromaOnOddBytes) {
  std::vector<std::uint8_t> yuy2 = {16, 16, 235, 240, 20, 128};
  ExpandCompressedRange(yuy2);
  EXPECT_EQ(yuy2, (std::vector<std::uint8_t>{0, 1, 255, 255, 5, 128}));
}

TEST(CaptureFile, GrabberFormIsHeaderInfoAndSample) {
  BitmapInfoHeader format;
  format.width = 4;
  format.height = 2;
  format.bit_count = 16;
  format.compression = kFourCcYuy2;
  format.size_image = 16;
  std::vector<std::uint8_t> sample(16, 0x5A);
  std::vector<std::uint8_t> file = BuildGrabberCaptureFile(format, sample);
  // The sample follows a 14-byte file header and a 40-byte info header, 54 bytes in all. The total
  // of 70 goes into the size field at offset 2, low byte first.
  ASSERT_EQ(file.size(), 16u + 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[2] | (file[3] << 8), 70);
  EXPECT_EQ(file[10], 54);
  EXPECT_EQ(file[14], 40);
  EXPECT_EQ(std::memcmp(&file[14 + 16], "YUY2", 4), 0);
  EXPECT_EQ(file[14 + 14], 16);
  EXPECT_EQ(file.back(), 0x5A);
}

// The packed bitmap already carries its 40-byte info header, so only 14 bytes are added, 66 in
// all.
TEST(CaptureFile, RendererFormPutsThePackedBitmapAfterTheFileHeader) {
  std::vector<std::uint8_t> packed(40 + 12, 1);
  std::vector<std::uint8_t> file = BuildRendererCaptureFile(packed);
  ASSERT_EQ(file.size(), packed.size() + 14);
  EXPECT_EQ(file[2], packed.size() + 14);
  EXPECT_EQ(file[14], 1);
}

TEST(CaptureFile, WriteReplacesAnExistingFileAndFailsOnAMissingFolder) {
  const testing::TempDir temp("lumora2-capture");
  const std::filesystem::path& dir = temp.path();
  const auto path = dir / "cap.bmp";
  std::vector<std::uint8_t> big(100, 7), small(10, 9);
  ASSERT_TRUE(WriteCaptureFile(path, big));
  // The shorter file goes second: without truncation, 90 bytes of the first would remain.
  ASSERT_TRUE(WriteCaptureFile(path, small));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(back, small);
  EXPECT_FALSE(WriteCaptureFile(dir / "missing" / "cap.bmp", small));
}

TEST(BitmapInfoHeader, RoundTripsAndComputesPaddedStride) {
  BitmapInfoHeader h;
  h.width = 3;
  h.height = -5;
  h.bit_count = 24;
  h.colors_used = 7;
  BitmapInfoHeader::Bytes bytes = h.ToBytes();
  EXPECT_EQ(BitmapInfoHeader::FromBytes(bytes), h);
  // Three 24-bit pixels take 9 bytes, rounded up to 12.
  EXPECT_EQ(BitmapInfoHeader::Stride(3, 24), 12);
  EXPECT_EQ(BitmapInfoHeader::Stride(1, 1), 4);
  EXPECT_EQ(BitmapInfoHeader::Stride(640, 16), 1280);
}

}  // namespace
}  // namespace lumora
