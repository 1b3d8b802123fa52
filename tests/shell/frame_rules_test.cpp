// The main frame's window-free rules: command looks, pane widths, placement.

#include "shell/frame_rules.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(FrameRulesTest, StatesZeroToThreeSetTheLookAndOthersLeaveIt) {
  // The starting look is disabled and checked, so the last two calls show that a value past the
  // four named states, or no state, hands back the look it was given.
  const CommandLook was{false, true};
  EXPECT_EQ(ApplyState(CommandState::kEnabled, was), (CommandLook{true, false}));
  EXPECT_EQ(ApplyState(CommandState::kEnabledChecked, was), (CommandLook{true, true}));
  EXPECT_EQ(ApplyState(CommandState::kDisabled, was), (CommandLook{false, false}));
  EXPECT_EQ(ApplyState(CommandState::kDisabledChecked, was), (CommandLook{false, true}));
  EXPECT_EQ(ApplyState(static_cast<CommandState>(4), was), was);
  EXPECT_EQ(ApplyState(std::nullopt, was), was);
}

TEST(FrameRulesTest, CaptureModeSettingsFollowsOnlyTheEnablingOfInputFix) {
  // The settings command takes just the enabled half of input_fix: enabled-and-checked gives
  // {true, false}, and a disabled state clears even a check mark passed in.
  CommandStates states;
  states.input_fix = CommandState::kEnabledChecked;
  EXPECT_EQ(LookFor(states, CommandId::kCaptureModeSettings, {}), (CommandLook{true, false}));
  states.input_fix = CommandState::kDisabledChecked;
  EXPECT_EQ(LookFor(states, CommandId::kCaptureModeSettings, {true, true}),
            (CommandLook{false, false}));
  EXPECT_EQ(LookFor(states, CommandId::kInputFix, {}), (CommandLook{false, true}));
  // kAbout has no state here, so its earlier look comes back whole.
  EXPECT_EQ(LookFor(states, CommandId::kAbout, {true, true}), (CommandLook{true, true}));
  EXPECT_EQ(CommandsReappliedOnMenuOpen().size(), 14u);
}

TEST(FrameRulesTest, PaneWidthsGrowOnlyForPanesOneToThree) {
  // Fit returns true when the pane grew. Pane 1 starts at 150, so 150 changes nothing, 151 widens
  // it, and 20 afterwards leaves 151.
  PaneWidths widths;
  EXPECT_FALSE(widths.Fit(1, 150));
  EXPECT_TRUE(widths.Fit(1, 151));
  EXPECT_FALSE(widths.Fit(1, 20));
  EXPECT_EQ(widths.width(1), 151);
  EXPECT_FALSE(widths.Fit(0, 500));
  EXPECT_EQ(widths.width(0), 180);
  EXPECT_TRUE(widths.Fit(3, 61));
  EXPECT_EQ(widths.width(3), 61);
}

TEST(FrameRulesTest, InitialPlaceRepairsWhatNoScreenShows) {
  const std::vector<WindowPlace> screens{{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  AppSettings s;
  EXPECT_EQ(InitialPlace(s, screens), (WindowPlace{20, 20, 500, 500}));
  s.sx = 1500;  // on the second screen
  EXPECT_EQ(InitialPlace(s, screens), (WindowPlace{1500, 20, 500, 500}));
  // The right edge is -450 + 500 = 50. At -400 it is 100, which is just enough to keep the place.
  s.sx = -450;  // 50 pixels showing: not enough to grab
  EXPECT_EQ(InitialPlace(s, screens), (WindowPlace{20, 20, 500, 500}));
  s.sx = -400;  // 100 pixels showing
  EXPECT_EQ(InitialPlace(s, screens).x, -400);
  s = AppSettings{};
  // Width 0 rises to 480, and height 100000 is cut to 1080, the taller screen's height.
  s.xlng = 0;
  s.ylng = 100000;
  EXPECT_EQ(InitialPlace(s, screens), (WindowPlace{20, 20, 480, 1080}));
  s.sy = -20;  // the top band is off the screen
  EXPECT_EQ(InitialPlace(s, screens).y, 20);
  // On the 1024-high screen 14 rows would show, so y returns to 20. With no screens the place is
  // kept and just the minimum size applies.
  s.sy = 1010;
  EXPECT_EQ(InitialPlace(s, screens).y, 20);
  EXPECT_EQ(InitialPlace(s, {}), (WindowPlace{20, 1010, 480, 100000}));
}

TEST(FrameRulesTest, RecordPlaceFollowsTheWindowState) {
  AppSettings s;
  // A normal window stores 5 and its rectangle; a maximised one stores 3 and keeps the old
  // rectangle, hence xlng 700.
  RecordPlace(WindowShow::kNormal, {5, 6, 700, 800}, s);
  EXPECT_EQ(s.maximized_window, 5);
  EXPECT_EQ(s.sx, 5);
  EXPECT_EQ(s.ylng, 800);
  RecordPlace(WindowShow::kMaximized, {0, 0, 1280, 1024}, s);
  EXPECT_EQ(s.maximized_window, 3);
  EXPECT_EQ(s.xlng, 700);
  const AppSettings before = s;
  RecordPlace(WindowShow::kMinimized, {0, 0, 160, 30}, s);
  EXPECT_EQ(s, before);
}

}  // namespace
}  // namespace lumora
