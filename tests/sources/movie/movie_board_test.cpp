// The movie source writing into the board emulator's image memory, read back with its tool.

#include <gtest/gtest.h>

#include <QImage>

#include "sources/common/qm_board_image_writer.h"
#include "sources/movie/ds_function.h"
#include "support/emulator.h"
#include "support/movie_test_support.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

TEST(MovieOnBoard, TheCurrentFrameLandsInTheRectangleOfTheParameterRecord) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  QmBoardImageWriter board([device] { return device; });
  testing::RecordingMessagePort messages;
  DSFunction source(messages, &board);
  source.Init();
  const std::filesystem::path movie = testing::TestMovie("mpeg4.avi");
  ASSERT_EQ(source.OpenFile(movie, {}), 0);
  ASSERT_EQ(source.Pause(), 0);
  ASSERT_EQ(source.SeekTo(13), 0);
  ParamInfo param = ParamInfo::Initial();
  // The rectangle has the movie's own size, 162 x 120, so it covers x 100 to 261 and y 50 to 169
  // and no scaling enters the comparison.
  param.sx = 100;
  param.sy = 50;
  param.xlng = 162;
  param.ylng = 120;
  ASSERT_EQ(source.WriteFrameToBoard(2, param, CompressRange::kOff), 0);

  const std::string dump_path = emulator.directory() + "/frame.png";
  ASSERT_EQ(emulator.Tool("dump --board 0 --image 2 --rgb " + dump_path).status, 0);
  // RGB888 stores red, green and blue in one byte each, the same order as the rgb24 reference
  // frame.
  const QImage dump =
      QImage(QString::fromStdString(dump_path)).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(dump.isNull());
  const std::vector<std::uint8_t> frame = testing::FfmpegFrame(movie, 13, "rgb24");
  ASSERT_EQ(frame.size(), 162u * 120u * 3u);
  int mismatches = 0;
  // The scan takes in a margin of 10 pixels round the rectangle, where the image must still be 0,
  // so a frame that is shifted or too large also counts as mismatches. In the reference, board
  // pixel (100, 50) is byte 0 and (261, 169) is (119 * 162 + 161) * 3 = 58317, the last pixel of
  // 58320 bytes.
  for (int y = 40; y < 180; ++y) {
    for (int x = 90; x < 272; ++x) {
      const bool inside = x >= 100 && x < 262 && y >= 50 && y < 170;
      const std::uint8_t* expected =
          inside ? frame.data() + ((y - 50) * 162 + (x - 100)) * 3 : nullptr;
      const std::uint8_t* got = dump.constScanLine(y) + x * 3;
      for (int c = 0; c < 3; ++c)
        mismatches += got[c] != (inside ? expected[c] : 0);
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The source goes first, because its board writer hands out this device handle.
  source.Release();
  CloseIPDev(device);
}

}  // namespace
}  // namespace lumora
