// The position slider behaves as the platform's trackbar: it pages by a fifth of its range and
// Up / Page Up move toward the start.

#include "view/qt/dataplay_slider.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/qt_application.h"
#include "view_fakes.h"

namespace lumora {
namespace {

class DataplaySliderTest : public ::testing::Test {
 protected:
  // A slider for a list whose pictures run from 0 to `highest`, in a shown parent.
  CDataplaySlider& Slider(int highest) {
    parent_.resize(400, 40);
    holder_.CreateForList({0, 0, 400, 30}, highest);
    parent_.show();
    CDataplaySlider* slider = holder_.widget();
    if (slider == nullptr)
      std::abort();  // CreateForList always makes one
    return *slider;
  }

  QWidget parent_;
  testing::FakeStatus status_;
  int user_moves_ = 0;
  SliderHolder holder_{parent_, [] { return MoviePosition{}; }, status_, [this] { ++user_moves_; }};
};

TEST_F(DataplaySliderTest, PagesByAFifthOfTheRangeAtLeastOne) {
  struct Case {
    int highest;
    int page;
  };
  for (const Case c :
       {Case{0, 1}, Case{4, 1}, Case{9, 1}, Case{10, 2}, Case{250, 50}, Case{1000000, 200000}}) {
    EXPECT_EQ(Slider(c.highest).pageStep(), c.page) << c.highest;
  }
  EXPECT_EQ(CDataplaySlider::TrackbarPageSize(0, 2147483647), 429496729);
}

TEST_F(DataplaySliderTest, UpAndPageUpMoveTowardTheStart) {
  CDataplaySlider& slider = Slider(250);
  slider.SetPositionQuietly(100);
  struct Case {
    Qt::Key key;
    int position;
  };
  for (const Case c : {Case{Qt::Key_Up, 99}, Case{Qt::Key_Down, 100}, Case{Qt::Key_PageUp, 50},
                       Case{Qt::Key_PageDown, 100}, Case{Qt::Key_Left, 99},
                       Case{Qt::Key_Right, 100}, Case{Qt::Key_Home, 0}, Case{Qt::Key_End, 250}}) {
    QTest::keyClick(&slider, c.key);
    EXPECT_EQ(slider.value(), c.position) << c.key;
  }
  EXPECT_EQ(user_moves_, 8);
}

// On a list of 10 pictures a click in the groove moves one picture, not to the end.
TEST_F(DataplaySliderTest, AClickInTheGrooveOfATenPictureListMovesOnePicture) {
  CDataplaySlider& slider = Slider(9);
  slider.SetPositionQuietly(0);
  QTest::mouseClick(&slider, Qt::LeftButton, {},
                    QPoint(slider.width() * 3 / 4, slider.height() / 2));
  EXPECT_EQ(slider.value(), 1);
}

}  // namespace
}  // namespace lumora
