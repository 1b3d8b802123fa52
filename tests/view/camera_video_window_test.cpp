#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <set>

#include "sources/camera/virtual_camera.h"
#include "support/recording_message_port.h"
#include "view/qt/camera_video_window.h"

namespace lumora {
namespace {

int argc = 1;
char app_name[] = "camera_window_tests";
char* argv[] = {app_name, nullptr};

TEST(CameraVideoWindow, ShowsTheLivePictureAboveTheTextStrip) {
  QApplication app(argc, argv);
  testing::RecordingMessagePort messages;
  DSFunctionCam camera(messages, [](CameraEntries& entries) {
    AppendVirtualCameras({StandardVirtualCamera(1)}, entries);
    return 0;
  });
  QWidget owner;
  owner.resize(400, 318);
  CameraVideoWindow window(&owner, camera);
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 640, 480), 0);
  ASSERT_EQ(camera.Run(), 0);
  owner.show();
  ASSERT_EQ(camera.AttachVideoWindow(window), 0);
  // 400 x 300 for a 640 x 480 video: the exact aspect, the whole area.
  EXPECT_EQ(window.geometry(), QRect(0, 0, 400, 300));
  EXPECT_TRUE(window.isVisible());

  // Wait (bounded) until two different frames have reached the window.
  QElapsedTimer waited;
  waited.start();
  std::uint64_t first = 0;
  while (waited.elapsed() < 5000 && (first == 0 || window.shown_sequence() == first)) {
    app.processEvents(QEventLoop::AllEvents, 20);
    if (first == 0)
      first = window.shown_sequence();
  }
  ASSERT_GT(first, 0u);
  EXPECT_GT(window.shown_sequence(), first);

  const QImage shot = window.grab().toImage();
  // The eight colour bars, a quarter of the way down (below the grey ramp, above the counter).
  std::set<QRgb> colours;
  for (int x = 0; x < shot.width(); x += 10)
    colours.insert(shot.pixel(x, shot.height() / 4));
  EXPECT_GE(colours.size(), 6u);

  owner.resize(200, 218);
  camera.ResizeVideo(200, 218);
  EXPECT_EQ(window.geometry(), QRect(0, 25, 200, 150));
  camera.Release();
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace lumora
