/*
 * Checks the Qt video window that shows frames inside an owner widget, first with a hand-made
 * image and then with a real movie source driving it. The owner is never shown: what the window
 * paints is read back through grab(), and visibility is asked relative to the owner. The fixture
 * holds the QApplication for the whole suite, because widgets, the fixture's owner among them,
 * cannot be built without one.
 */
#include "view/qt/video_window.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

#include "sources/movie/ds_function.h"
#include "support/movie_test_support.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

class VideoWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps referring to argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "video_window_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr)
      application_ = std::make_unique<QApplication>(argc, argv);
  }  // Qt's own globals are gone by the time static objects are destroyed: the application
  // object must go first.
  static void TearDownTestSuite() { application_.reset(); }

  static std::shared_ptr<DisplayImage> SolidImage(int width, int height, QRgb colour) {
    auto image = std::make_shared<DisplayImage>();
    image->width = width;
    image->height = height;
    image->stride = width * 3 + 1;  // rows need not be packed
    image->pixels.assign(static_cast<std::size_t>(image->stride) * height, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Bytes run blue, green, red; at width 4 the second row starts at byte 13, not 12.
        std::uint8_t* p = image->pixels.data() + y * image->stride + x * 3;
        p[0] = static_cast<std::uint8_t>(qBlue(colour));
        p[1] = static_cast<std::uint8_t>(qGreen(colour));
        p[2] = static_cast<std::uint8_t>(qRed(colour));
      }
    }
    return image;
  }

  static inline std::unique_ptr<QApplication> application_;
  QWidget owner_;
};

TEST_F(VideoWindowTest, AttachPlacesAVisibleChildThatPaintsTheFrameScaled) {
  owner_.resize(400, 343);
  VideoWindow window(&owner_);
  EXPECT_FALSE(window.isVisibleTo(&owner_));
  EXPECT_EQ(window.OwnerClientArea().width, 400);
  EXPECT_EQ(window.OwnerClientArea().height, 343);
  // The rectangle is left, top, right, bottom: 110 - 10 and 70 - 20 give the 100 x 50 size
  // expected below.
  ASSERT_TRUE(window.Attach({10, 20, 110, 70}));
  EXPECT_TRUE(window.isVisibleTo(&owner_));
  EXPECT_EQ(window.geometry(), QRect(10, 20, 100, 50));

  window.Present(SolidImage(4, 2, qRgb(200, 30, 10)));
  const QImage shown = window.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(100, 50));
  EXPECT_EQ(shown.pixelColor(50, 25).rgb(), qRgb(200, 30, 10));
  EXPECT_EQ(shown.pixelColor(1, 1).rgb(), qRgb(200, 30, 10));

  window.Present(nullptr);
  EXPECT_EQ(window.grab().toImage().pixelColor(50, 25).rgb(), qRgb(0, 0, 0));
  window.Detach();
  EXPECT_FALSE(window.isVisibleTo(&owner_));
}

TEST_F(VideoWindowTest, TheMovieSourceShowsItsFrameInTheWindow) {
  testing::RecordingMessagePort messages;
  owner_.resize(1000, 543);
  VideoWindow window(&owner_);
  DSFunction source(messages, nullptr);
  source.Init();
  ASSERT_EQ(source.OpenFile(testing::TestMovie("mpeg4.avi"), {}), 0);
  ASSERT_EQ(source.AttachVideoWindow(window), 0);
  // Centred across, (1000 - 162) / 2 = 419; down, the centring uses 43 less than the client
  // height, (500 - 120) / 2 = 190.
  EXPECT_EQ(window.geometry(), QRect(419, 190, 162, 120));
  // At its own size the window shows the frame's pixels unchanged.
  const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
  const std::vector<std::uint8_t> frame =
      testing::FfmpegFrame(testing::TestMovie("mpeg4.avi"), 0, "rgb24");
  ASSERT_EQ(frame.size(), 162u * 120u * 3u);
  // A row holds 486 bytes but QImage pads scan lines to a multiple of four, so rows are compared
  // singly; steps of 17 end on the last row, 119.
  for (int y = 0; y < 120; y += 17) {
    const std::uint8_t* expected = frame.data() + y * 162 * 3;
    EXPECT_EQ(0, std::memcmp(shown.constScanLine(y), expected, 162 * 3)) << "row " << y;
  }
  source.Release();
  EXPECT_FALSE(window.isVisibleTo(&owner_));
}

}  // namespace
}  // namespace lumora
