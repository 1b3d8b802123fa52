// The camera's board write through the real board library, read back from the emulator.
#include <gtest/gtest.h>

#include <QImage>

#include "board/emulator.h"
#include "sources/ds_function_cam.h"
#include "sources/qm_camera_board_writer.h"
#include "sources/virtual_camera.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// The top-down picture of a bottom-up RGB24 sample.
QImage ToImage(const CameraSample& sample) {
  const int width = sample.header.width;
  const int height = sample.header.height;
  // Rows are padded to whole 4-byte units. At 640 pixels a row takes 1920 bytes and needs no
  // padding, but at widths such as 162 the row address below would drift without it.
  const auto stride = static_cast<std::size_t>(BitmapInfoHeader::Stride(width, 24));
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // Memory starts with the bottom row, so picture row 0 of a 480-line frame comes from stored
    // row 479. Each pixel is stored as blue, green, red, hence the reversed indices.
    const std::uint8_t* row = sample.bytes().data() + (height - 1 - y) * stride;
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
  }
  return image;
}

TEST(CameraBoardWrite, TheFrameLandsInBoardMemoryAtTheOrigin) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);

  testing::RecordingMessagePort messages;
  VirtualCameraSpec spec = StandardVirtualCamera(1);
  spec.frames_per_second = 1;  // the frame stays put while it is written and compared
  DSFunctionCam camera(messages, [spec](CameraEntries& entries) {
    AppendVirtualCameras({spec}, entries);
    return 0;
  });
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 640, 480), 0);
  ASSERT_EQ(camera.Run(), 0);
  ASSERT_TRUE(camera.WaitForFrameAfter(0, 5s));

  QmCameraBoardWriter board(device);
  // The camera keeps running, so a new frame may arrive during the write. Taking the current frame
  // on both sides of it lets the comparison accept either one; the shared pointers keep both
  // samples alive until then.
  const std::shared_ptr<const CameraSample> before = camera.CurrentFrame();
  ASSERT_EQ(camera.WriteFrameToBoard(board, 2), 0);
  const std::shared_ptr<const CameraSample> after = camera.CurrentFrame();

  const std::string path = emulator.directory() + "/camera.png";
  ASSERT_EQ(emulator.Tool("dump --board 0 --image 2 --rgb " + path).status, 0);
  // QImage's comparison fails on differing formats, so the loaded PNG is brought to the RGB32 that
  // ToImage produces.
  const QImage dump = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(dump.size(), QSize(640, 480));
  EXPECT_TRUE(dump == ToImage(*before) || dump == ToImage(*after));
  EXPECT_TRUE(messages.shown.empty());
  camera.Release();
  CloseIPDev(device);
}

}  // namespace
}  // namespace lumora
