// Files that are not files and sizes that lie (issue 17, items 1-3): every picture reader
// refuses at once what is not a regular file, reads only what the format needs, and refuses a
// picture beyond the frame-size limit before it allocates. Each read runs in a child process
// with a time limit, so a regression fails here instead of hanging the suite.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_fixtures.h"
#include "resources/string_table.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "sources/pictures/image_decoder.h"
#include "sources/pictures/image_list_file.h"
#include "support/recording_message_port.h"
#include "support/watchdog.h"

namespace lumora {
namespace {

using testing::BmpLayout;
using testing::BuildBmp;
using testing::RunInChild;

constexpr std::uint64_t kTwoGiB = std::uint64_t{2} << 30;
// What a read of a small picture or list may add to the peak memory of its process.
constexpr long kBoundedGrowthKb = 128 * 1024;

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumora-hostile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Fifo(const std::string& name) {
    const std::filesystem::path path = dir_ / name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  std::filesystem::path LinkToDevZero(const std::string& name) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_symlink("/dev/zero", path);
    return path;
  }
  // `head` followed by `extra` bytes of zeros that take no disk space.
  std::filesystem::path Sparse(const std::string& name, const std::vector<std::uint8_t>& head,
                               std::uint64_t extra) {
    const std::filesystem::path path = dir_ / name;
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(head.data()),
                static_cast<std::streamsize>(head.size()));
    }
    std::filesystem::resize_file(path, head.size() + extra);
    return path;
  }

  std::filesystem::path dir_;
};

std::vector<std::uint8_t> FourByFourBmp() {
  BmpLayout s;
  s.width = 4;
  s.height = 4;
  s.bits = 24;
  s.pixels.assign(4 * 12, 0x5A);
  return BuildBmp(s);
}

// A small GIF: 2 x 2, four colours.
std::vector<std::uint8_t> SmallGif() {
  return testing::BuildGif(2, 2, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, {{0, 1, 2, 3}});
}

constexpr std::string_view kList =
    "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=1\r\na.bmp\r\n";

// 0 when the decode failed, 1 when it gave a frame.
int Decodes(const std::filesystem::path& path) {
  return DecodeImageFile(path) ? 1 : 0;
}

// The viewer's list reader: 0 read, else the string number it showed.
int ListRead(const std::filesystem::path& path) {
  testing::RecordingMessagePort port;
  BmpList list;
  if (ReadImageList(path, TextLocale::kJapanese, port, list) == 0)
    return 0;
  if (port.shown.size() != 1)
    return 99;
  return port.shown[0].text == LoadString(136)   ? 36
         : port.shown[0].text == LoadString(137) ? 37
                                                 : 98;
}

TEST_F(HostileFilesTest, NamedPipesFailAtOnceInEveryPictureReader) {
  for (const char* name : {"pipe.bmp", "pipe.jpg", "pipe.png", "pipe.gif"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path pipe = Fifo(name);
    const auto outcome = RunInChild([&] { return Decodes(pipe); }, std::chrono::seconds(5));
    ASSERT_TRUE(outcome.finished) << "the read of a named pipe blocked";
    EXPECT_EQ(outcome.exit_code, 0);
  }
  const std::filesystem::path list = Fifo("pipe.lst");
  const auto outcome = RunInChild([&] { return ListRead(list); }, std::chrono::seconds(5));
  ASSERT_TRUE(outcome.finished) << "the read of a named pipe as a list blocked";
  EXPECT_EQ(outcome.exit_code, 36);  // the open error, as for a file that cannot be opened
  const auto edit =
      RunInChild([&] { return ReadWholeFile(list) ? 1 : 0; }, std::chrono::seconds(5));
  ASSERT_TRUE(edit.finished) << "the editor's read of a named pipe blocked";
  EXPECT_EQ(edit.exit_code, 0);
}

TEST_F(HostileFilesTest, DevZeroThroughALinkIsNotReadAsAPictureOrAList) {
  for (const char* name : {"zero.bmp", "zero.jpg", "zero.png", "zero.gif", "zero.tif"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path zero = LinkToDevZero(name);
    const auto outcome = RunInChild([&] { return Decodes(zero); }, std::chrono::seconds(5));
    ASSERT_TRUE(outcome.finished) << "/dev/zero was read without end";
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_LT(outcome.peak_growth_kb, kBoundedGrowthKb);
  }
  const std::filesystem::path list = LinkToDevZero("zero.lst");
  const auto outcome = RunInChild([&] { return ListRead(list); }, std::chrono::seconds(5));
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 36);
}

TEST_F(HostileFilesTest, ABitmapFollowedByTwoGibibytesIsReadOnlyAsFarAsItsRows) {
  const std::filesystem::path path = Sparse("big.bmp", FourByFourBmp(), kTwoGiB);
  const auto outcome = RunInChild([&] {
    const auto frame = ReadBitmapFile(path);
    return frame && frame->width == 4 && frame->height == 4 && frame->pixels[0] == 0x5A ? 1 : 0;
  });
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 1);  // still the picture it is
  EXPECT_LT(outcome.peak_growth_kb, kBoundedGrowthKb);
}

TEST_F(HostileFilesTest, AGifFollowedByTwoGibibytesIsReadOnlyAsFarAsItsFirstImage) {
  const std::filesystem::path path = Sparse("big.gif", SmallGif(), kTwoGiB);
  const auto outcome = RunInChild([&] {
    const auto frame = DecodeImageFile(path);
    return frame && frame->width == 2 && frame->height == 2 ? 1 : 0;
  });
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_LT(outcome.peak_growth_kb, kBoundedGrowthKb);
}

TEST_F(HostileFilesTest, AListBeyondTheSizeLimitIsDamagedAndNotReadWhole) {
  const std::vector<std::uint8_t> head(kList.begin(), kList.end());
  const std::filesystem::path path = Sparse("big.lst", head, kTwoGiB);
  const auto outcome = RunInChild([&] { return ListRead(path); });
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 37);  // the damaged-list message
  EXPECT_LT(outcome.peak_growth_kb, kBoundedGrowthKb);

  // Exactly at the limit the list is read; one byte more is damaged.
  const std::filesystem::path at_limit =
      Sparse("limit.lst", head, kMaxImageListBytes - head.size());
  EXPECT_EQ(RunInChild([&] { return ListRead(at_limit); }).exit_code, 0);
  const std::filesystem::path over = Sparse("over.lst", head, kMaxImageListBytes - head.size() + 1);
  EXPECT_EQ(RunInChild([&] { return ListRead(over); }).exit_code, 37);
}

TEST_F(HostileFilesTest, PicturesBeyondTheFrameSizeLimitAreRefusedBeforeAnyLargeAllocation) {
  // 1.1 KB of RLE8 that claims 23000 x 23000: nothing but line ends.
  BmpLayout rle;
  rle.width = 23000;
  rle.height = 23000;
  rle.bits = 8;
  rle.compression = 1;
  rle.palette.assign(4 * 256, 0);
  rle.pixels = {0, 1};  // end of bitmap
  const std::vector<std::uint8_t> bytes = BuildBmp(rle);
  ASSERT_LT(bytes.size(), 1200u);
  const auto outcome = RunInChild([&] { return ReadBitmapFile(bytes) ? 1 : 0; });
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 0);  // refused as an undecodable picture
  EXPECT_LT(outcome.peak_growth_kb, kBoundedGrowthKb);

  // The limit itself: 8192 x 8192 is a picture, one row more is not.
  EXPECT_TRUE(FrameSizeAllowed(8192, 8192));
  EXPECT_FALSE(FrameSizeAllowed(8192, 8193));
  EXPECT_FALSE(FrameSizeAllowed(16000, 16000));
  EXPECT_FALSE(FrameSizeAllowed(70000, 1));
  EXPECT_FALSE(FrameSizeAllowed(0, 1));
  EXPECT_FALSE(FrameBitmap::Create(8192, 8193, 8));
}

TEST_F(HostileFilesTest, ADecodedFrameKeepsItsMemoryForPicturesOfTheSameOrSmallerSize) {
  BmpLayout big;
  big.width = 64;
  big.height = 32;
  big.bits = 24;
  big.pixels.assign(64 * 3 * 32, 0x11);
  BmpLayout small = big;
  small.width = 16;
  small.height = 16;
  small.pixels.assign(16 * 3 * 16, 0x22);
  const std::filesystem::path a = dir_ / "a.bmp";
  const std::filesystem::path b = dir_ / "b.bmp";
  for (const auto& [path, layout] : {std::pair{a, big}, std::pair{b, small}}) {
    const std::vector<std::uint8_t> file = BuildBmp(layout);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }
  FrameBitmap frame;
  ASSERT_TRUE(DecodeImageFile(a, frame));
  const std::uint8_t* memory = frame.pixels.data();
  ASSERT_TRUE(DecodeImageFile(b, frame));
  EXPECT_EQ(frame.pixels.data(), memory);
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.pixels, small.pixels);
  ASSERT_TRUE(DecodeImageFile(a, frame));
  EXPECT_EQ(frame.pixels.data(), memory);
  EXPECT_EQ(frame.pixels, big.pixels);
  // A 24-bit picture has no colour table.
  EXPECT_TRUE(frame.palette.empty());
}

}  // namespace
}  // namespace lumora
