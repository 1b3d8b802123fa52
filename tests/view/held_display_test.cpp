// The panes and the thumb a served signal sets, held until its picture is shown: the last of
// each is shown, nothing set outside a signal is overwritten by an older held value, and a new
// or destroyed slider forgets a held position.

#include <gtest/gtest.h>

#include "view/held_display.h"
#include "view/view_fakes.h"

namespace lumora {
namespace {

TEST(HeldStatusPanesTest, ShowsTheLastTextOfEachPaneAndNothingOlderThanADirectSet) {
  testing::FakeStatus shown;
  HeldStatusPanes panes(shown);
  panes.SetStatusText(status_pane::kMode, "mode");  // not held: at once
  EXPECT_EQ(shown.panes[status_pane::kMode], "mode");

  panes.set_holding(true);
  for (const char* text : {"1/9", "2/9", "3/9"})
    panes.SetStatusText(status_pane::kPicture, text);
  panes.SetStatusText(status_pane::kPosition, "pos");
  panes.set_holding(false);
  EXPECT_TRUE(panes.has_held());
  EXPECT_EQ(shown.panes.count(status_pane::kPicture), 0u);

  // A pane set while nothing is held is newer than what the signals left for it.
  panes.SetStatusText(status_pane::kPosition, "newer");
  panes.Show();
  EXPECT_FALSE(panes.has_held());
  EXPECT_EQ(shown.panes[status_pane::kPicture], "3/9");
  EXPECT_EQ(shown.panes[status_pane::kPosition], "newer");
  EXPECT_EQ(shown.panes[status_pane::kMode], "mode");

  // A text with a tip is never held, and replaces what was.
  panes.set_holding(true);
  panes.SetStatusText(status_pane::kMessage, "held");
  panes.SetStatusTextWithTip(status_pane::kMessage, "file.bmp", "/dir/file.bmp");
  EXPECT_EQ(shown.panes[status_pane::kMessage], "file.bmp");
  EXPECT_EQ(shown.tips[status_pane::kMessage], "/dir/file.bmp");
  EXPECT_FALSE(panes.has_held());
}

TEST(HeldSliderTest, KeepsTheLastPositionUntilShownAndForgetsItWithItsSlider) {
  testing::EventLog log;
  testing::FakeSlider shown(log);
  HeldSlider slider(shown);
  ASSERT_TRUE(slider.CreateForList({0, 0, 100, 20}, 9));

  slider.set_holding(true);
  slider.SetPosition(4);
  slider.SetPosition(5);
  EXPECT_EQ(slider.position(), 5);  // the logic reads back what it set
  EXPECT_EQ(shown.value, 0);
  slider.Place({0, 10, 100, 20});  // a move keeps the held position
  slider.set_holding(false);
  slider.Show();
  EXPECT_EQ(shown.value, 5);
  EXPECT_FALSE(slider.has_held());

  // The user moved the thumb after a signal kept a position: the logic reads the user's.
  slider.set_holding(true);
  slider.SetPosition(8);
  slider.set_holding(false);
  shown.value = 3;  // the user's drag
  slider.DropKept();
  EXPECT_EQ(slider.position(), 3);
  slider.Show();
  EXPECT_EQ(shown.value, 3);

  // Set outside a signal: at once, and a held position is not shown over it.
  slider.set_holding(true);
  slider.SetPosition(6);
  slider.set_holding(false);
  slider.SetPosition(2);
  slider.Show();
  EXPECT_EQ(shown.value, 2);

  // A new slider, or none: the old one's held position goes with it.
  for (const bool destroy : {false, true}) {
    slider.set_holding(true);
    slider.SetPosition(7);
    if (destroy)
      slider.Destroy();
    else
      slider.CreateForList({0, 0, 100, 20}, 3);
    slider.set_holding(false);
    EXPECT_FALSE(slider.has_held());
    shown.value = 0;
    slider.Show();
    EXPECT_EQ(shown.value, 0);
  }

  // Without a slider nothing is held: the logic reads the slider's own answer.
  slider.set_holding(true);
  slider.SetPosition(8);
  EXPECT_FALSE(slider.has_held());
}

}  // namespace
}  // namespace lumora
