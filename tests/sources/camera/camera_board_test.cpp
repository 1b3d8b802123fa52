// The camera's board write through the real board library, read back from the emulator.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <functional>

#include "sources/camera/ds_function_cam.h"
#include "sources/camera/virtual_camera.h"
#include "sources/common/qm_board_image_writer.h"
#include "support/emulator.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// The top-down picture of a bottom-up RGB24 sample.
QImage ToImage(const CameraSample& sample) {
  const int width = sample.header.width;
  const int height = sample.header.height;
  const auto stride = static_cast<std::size_t>(BitmapInfoHeader::Stride(width, 24));
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom first, so the top picture row comes from the last stored one: at
    // height 480, y = 0 reads row 479. Stepping by the stride and not by width * 3 skips the
    // padding at a row's end. The bytes of a pixel are blue, green, red.
    const std::uint8_t* row = sample.bytes().data() + (height - 1 - y) * stride;
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
  }
  return image;
}

std::function<int(CameraEntries&)> SlowCamera() {
  VirtualCameraSpec spec = StandardVirtualCamera(1);
  spec.frames_per_second = 1;  // the frame stays put while it is written and compared
  // The spec is captured by value, because the enumerator is called after this function has
  // returned.
  return [spec](CameraEntries& entries) {
    AppendVirtualCameras({spec}, entries);
    return 0;
  };
}

// Has the emulator's tool write board image 2 to a picture file and loads that. If the tool fails
// the result is a null image, which the callers' size checks catch. The conversion to RGB32
// matches ToImage, since QImage equality also compares formats.
QImage Dump(const testing::Emulator& emulator, const std::string& name) {
  const std::string path = emulator.directory() + "/" + name;
  if (emulator.Tool("dump --board 0 --image 2 --rgb " + path).status != 0)
    return {};
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

TEST(CameraBoardWrite, TheFrameLandsInBoardMemoryAtTheOrigin) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);

  testing::RecordingMessagePort messages;
  DSFunctionCam camera(messages, SlowCamera());
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 640, 480), 0);
  ASSERT_EQ(camera.Run(), 0);
  ASSERT_TRUE(camera.WaitForFrameAfter(0, 5s));

  QmBoardImageWriter board([device] { return device; });
  // The stream keeps running during the write, so the next frame may arrive in the middle. The
  // board must then hold the frame seen before or the one seen after; at one frame a second there
  // is no time for a third.
  const std::shared_ptr<const CameraSample> before = camera.CurrentFrame();
  ASSERT_EQ(camera.WriteFrameToBoard(board, 2), 0);
  const std::shared_ptr<const CameraSample> after = camera.CurrentFrame();

  const QImage dump = Dump(emulator, "camera.png");
  ASSERT_EQ(dump.size(), QSize(640, 480));
  EXPECT_TRUE(dump == ToImage(*before) || dump == ToImage(*after));
  EXPECT_TRUE(messages.shown.empty());
  camera.Release();
  CloseIPDev(device);
}

TEST(CameraBoardWrite, Yuy2FramesLandTheRightWayUp) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  QmBoardImageWriter board([device] { return device; });
  testing::RecordingMessagePort messages;

  // The first frame of a stream is always frame 0: once as RGB24, once as YUY2.
  QImage dumps[2];
  // The loop value is both the delivered format and the index into dumps. Both runs write the same
  // board image, so the dump has to be taken before the next run overwrites it.
  for (const std::int32_t video_sub_type : {0, 1}) {
    DSFunctionCam camera(messages, SlowCamera());
    camera.SetSettings({camera_subtype::kYuy2, video_sub_type, CompressRange::kOff, {}});
    ASSERT_EQ(camera.Init(), 0);
    ASSERT_EQ(camera.Connect(0, 640, 480), 0);
    ASSERT_EQ(camera.Run(), 0);
    ASSERT_TRUE(camera.WaitForFrameAfter(0, 5s));
    // Both runs must write the same picture, so the test stops here if the stream has already
    // moved on.
    ASSERT_EQ(camera.CurrentFrame()->sequence, 1u);
    ASSERT_EQ(camera.WriteFrameToBoard(board, 2), 0);
    dumps[video_sub_type] = Dump(emulator, "frame" + std::to_string(video_sub_type) + ".png");
    ASSERT_EQ(dumps[video_sub_type].size(), QSize(640, 480));
  }
  // Colour conversions differ a little; a picture upside down differs a lot.
  int far_off = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const QRgb a = dumps[0].pixel(x, y);
      const QRgb b = dumps[1].pixel(x, y);
      far_off += std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40 ||
                 std::abs(qBlue(a) - qBlue(b)) > 40;
    }
  // One percent of the picture, 3072 pixels. A pixel counts once however many of its channels
  // differ by more than 40.
  EXPECT_LT(far_off, 640 * 480 / 100);
  EXPECT_TRUE(messages.shown.empty());
  CloseIPDev(device);
}

}  // namespace
}  // namespace lumora
