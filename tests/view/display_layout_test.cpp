// The display's geometry and the slider's model as pure functions.

#include "view/display_layout.h"

#include <gtest/gtest.h>

#include "core/command_transitions.h"
#include "serving/slider_model.h"
#include "view/command_rules.h"

namespace lumora {
namespace {

// The fit works on the client less 43 rows, which are the 25 of the slider band plus the 18 of the
// text strip, so 543 leaves 500 for the picture.
TEST(DisplayLayoutTest, AMovieOf320x240In1000x543HasFourBarsTheStripAndTheSliderBand) {
  // The movie source fits it into 1000 x 500 (the client less 43) at its own size.
  const FitResult fit =
      FitVideo(320, 240, 1000, 543 - 43, Stretch::kKeepAspect, FitMode::kExactAspect);
  // VideoRect holds left, top, right, bottom, while PixelRect and the fills hold x, y, width,
  // height. Centring gives left (1000 - 320) / 2 = 340 and top (500 - 240) / 2 = 130, hence right
  // 660 and bottom 370.
  ASSERT_EQ(fit.rect, (VideoRect{340, 130, 660, 370}));
  ASSERT_EQ(fit.mode, FitMode::kNativeCentred);

  DisplayInputs in;
  in.client = {1000, 543};
  in.mode = SourceKind::kMovie;
  in.movie_open = true;
  in.movie_fit = {fit.mode, fit.rect};
  // The vectors are compared in order, so the sequence of the fills counts too. The side bars are
  // only as tall as the picture (240) and the top and bottom bars span the full width, so no two
  // fills overlap and none touches the picture.
  EXPECT_EQ(EraseFills(in), (std::vector<Fill>{
                                {{0, 525, 1000, 18}, colour::kStrip},
                                {{0, 130, 340, 240}, colour::kBar},
                                {{660, 130, 340, 240}, colour::kBar},
                                {{0, 0, 1000, 130}, colour::kBar},
                                {{0, 370, 1000, 130}, colour::kBar},
                            }));
  // The band between y = 500 and 525 is the slider's.
  EXPECT_EQ(SliderRect(in.client), (PixelRect{0, 500, 1000, 25}));
  EXPECT_FALSE(PictureTarget(in));
}

TEST(DisplayLayoutTest, BarsFollowTheFitMode) {
  // The last argument of VideoBars is the height kept free below the video area: 443 - 43 = 400
  // here, so a video reaching down to 400 needs no bottom bar.
  const ClientArea client{800, 443};
  EXPECT_TRUE(VideoBars({FitMode::kExactAspect, {0, 0, 800, 400}}, client, 43).empty());
  EXPECT_EQ(
      VideoBars({FitMode::kHeightLimited, {100, 0, 700, 400}}, client, 43),
      (std::vector<Fill>{{{0, 0, 100, 400}, colour::kBar}, {{700, 0, 100, 400}, colour::kBar}}));
  EXPECT_EQ(
      VideoBars({FitMode::kWidthLimited, {0, 50, 800, 350}}, client, 43),
      (std::vector<Fill>{{{0, 0, 800, 50}, colour::kBar}, {{0, 350, 800, 50}, colour::kBar}}));
  // The camera leaves only the strip: its bottom bar reaches to bottom - 18.
  EXPECT_EQ(
      VideoBars({FitMode::kWidthLimited, {0, 50, 800, 375}}, client, 18),
      (std::vector<Fill>{{{0, 0, 800, 50}, colour::kBar}, {{0, 375, 800, 50}, colour::kBar}}));
}

TEST(DisplayLayoutTest, NothingShownIsGreyEverywhere) {
  // The cast value stands for a mode that none of the named cases covers; it has to end in the
  // same single fill, with no separate strip.
  for (SourceKind mode : {SourceKind::kMovie, SourceKind::kImageListOrFolder, SourceKind::kCamera,
                          static_cast<SourceKind>(9)}) {
    DisplayInputs in;
    in.client = {400, 343};
    in.mode = mode;
    EXPECT_EQ(EraseFills(in), (std::vector<Fill>{{{0, 0, 400, 343}, colour::kBackground}}));
  }
}

TEST(DisplayLayoutTest, AListPictureOf100x100In400x343IsStretchedTo400x300) {
  DisplayInputs in;
  in.client = {400, 343};
  in.mode = SourceKind::kImageListOrFolder;
  in.list_shown = true;
  // The target is the client less 43 rows, 343 - 43 = 300, at full width. The square picture
  // becomes 400 x 300, so a list picture does not keep its aspect.
  EXPECT_EQ(PictureTarget(in), (PixelRect{0, 0, 400, 300}));
  EXPECT_EQ(EraseFills(in), (std::vector<Fill>{{{0, 325, 400, 18}, colour::kStrip}}));
  const TextPlacement text = PlaceText(in, 100);
  EXPECT_EQ(text.colour, colour::kListText);
  ASSERT_TRUE(text.strip);
  EXPECT_EQ(*text.strip, (PixelRect{0, 325, 400, 18}));
  EXPECT_EQ(text.background, colour::kStrip);
  // Left is (400 - 100) / 2 = 150, where 100 is the text width passed in, and top is 343 - 15 =
  // 328, three rows into the strip.
  EXPECT_EQ(text.left, 150);
  EXPECT_EQ(text.top, 328);
}

TEST(DisplayLayoutTest, TextIsCentredAtBottomMinus15AndAWiderTextStartsLeftOfTheClient) {
  DisplayInputs in;
  in.client = {500, 400};
  in.mode = SourceKind::kMovie;
  TextPlacement text = PlaceText(in, 101);
  EXPECT_EQ(text.left, 199);  // (500 - 101) / 2, truncated
  EXPECT_EQ(text.top, 385);
  EXPECT_EQ(text.colour, colour::kVideoText);
  EXPECT_FALSE(text.strip);
  // Rounding down instead of truncating would give -102 here, so the sign of the difference
  // matters.
  text = PlaceText(in, 703);
  EXPECT_EQ(text.left, -101);  // (500 - 703) / 2 = -101.5, truncated toward zero
  in.mode = SourceKind::kImageListOrFolder;
  text = PlaceText(in, 10);
  // The colour follows the mode alone, whereas the strip also needs list_shown, which is still
  // unset.
  EXPECT_EQ(text.colour, colour::kListText);
  EXPECT_FALSE(text.strip);  // no picture: no opaque strip
}

TEST(DisplayLayoutTest, CameraListSitsOverTheStripWithItsDropDownBelow) {
  // The top is 543 - 25 = 518. The height of 100 runs past the client's bottom edge because it
  // includes the opened list.
  EXPECT_EQ(CameraListRect({1000, 543}), (PixelRect{0, 518, 1000, 100}));
  // An empty client yields an empty rectangle, not one starting at -25.
  EXPECT_EQ(CameraListRect({0, 0}), (PixelRect{}));
  EXPECT_EQ(TextStripRect({1000, 543}), (PixelRect{0, 525, 1000, 18}));
}

TEST(SliderModelTest, AMovieWithFrameNumbersAndStop250) {
  SliderModel model = SliderModel::ForMovie(250, SliderModel::FramesPerStepFor(1));
  EXPECT_EQ(model.maximum(), 250);
  EXPECT_TRUE(model.has_position_timer());
  // A timer reading is given as validity, position, stop. The thumb is the position divided by the
  // frames per step, but the text shows the undivided numbers.
  const auto tick = model.OnTimer({true, 120, 250});
  ASSERT_TRUE(tick);
  EXPECT_EQ(tick->thumb, 120);
  EXPECT_EQ(tick->position_text, "120/250");
}

TEST(SliderModelTest, AMovieInMediaTimeHasAMillionSteps) {
  const SliderModel model = SliderModel::ForMovie(100'000'000, SliderModel::FramesPerStepFor(0));
  EXPECT_EQ(model.frames_per_step(), 100);
  EXPECT_EQ(model.maximum(), 1'000'000);
  // 50,000,050 / 100 is 500,000.5, and the thumb drops the fraction.
  const auto tick = model.OnTimer({true, 50'000'050, 100'000'000});
  EXPECT_EQ(tick->thumb, 500'000);
}

TEST(SliderModelTest, NoPositionShowsMinusOneAndLeavesTheThumb) {
  const SliderModel model = SliderModel::ForMovie(250, 1);
  // The invalid flag outweighs the 5 beside it. The tick itself still exists, so the text is
  // refreshed while the thumb stays put.
  auto tick = model.OnTimer({false, 5, 250});
  EXPECT_FALSE(tick->thumb);
  EXPECT_EQ(tick->position_text, "-1/250");
  tick = model.OnTimer({true, -1, 250});
  EXPECT_FALSE(tick->thumb);
  EXPECT_EQ(tick->position_text, "-1/250");
}

TEST(SliderModelTest, DraggingStopsTheTimerUntilTheThumbIsReleased) {
  SliderModel model = SliderModel::ForMovie(250, 1);
  model.set_dragging(true);
  // During a drag there is no tick at all, so neither thumb nor text is updated.
  EXPECT_FALSE(model.OnTimer({true, 3, 250}));
  model.OnReleasedCapture();
  EXPECT_FALSE(model.dragging());
  EXPECT_TRUE(model.OnTimer({true, 3, 250}));
}

TEST(SliderModelTest, AListOfTenHasTheRange0To9AndNoTimer) {
  // The argument is the highest index, not the count: ten pictures give 9.
  const SliderModel model = SliderModel::ForList(9);
  EXPECT_EQ(model.maximum(), 9);
  EXPECT_FALSE(model.has_position_timer());
  EXPECT_FALSE(model.OnTimer({true, 3, 9}));
}

TEST(CommandRulesTest, TransformationsKeepTheCheckAndLeaveOtherValues) {
  const auto four = static_cast<CommandState>(4);
  EXPECT_EQ(Offered(CommandState::kDisabled), CommandState::kEnabled);
  EXPECT_EQ(Offered(CommandState::kDisabledChecked), CommandState::kEnabledChecked);
  EXPECT_EQ(Offered(four), four);
  EXPECT_EQ(Withdrawn(CommandState::kEnabled), CommandState::kDisabled);
  EXPECT_EQ(Withdrawn(CommandState::kEnabledChecked), CommandState::kDisabledChecked);
  // The two toggles differ on disabled commands: StretchToggled enables the command as it flips
  // the check, InputFixToggled leaves it as it is.
  const struct {
    CommandState before;
    CommandState stretch;    // after StretchToggled
    CommandState input_fix;  // after InputFixToggled
  } toggles[] = {
      {CommandState::kEnabled, CommandState::kEnabledChecked, CommandState::kEnabledChecked},
      {CommandState::kEnabledChecked, CommandState::kEnabled, CommandState::kEnabled},
      {CommandState::kDisabled, CommandState::kEnabledChecked, CommandState::kDisabled},
      {CommandState::kDisabledChecked, CommandState::kEnabled, CommandState::kDisabledChecked},
      {four, four, four},
  };
  for (const auto& toggle : toggles) {
    SCOPED_TRACE(static_cast<int>(toggle.before));
    CommandStates states;
    // Both fields start equal and both toggles run on the same object, so each must change its own
    // field only.
    states.stretch = states.input_fix = toggle.before;
    StretchToggled(states);
    InputFixToggled(states);
    EXPECT_EQ(states.stretch, toggle.stretch);
    EXPECT_EQ(states.input_fix, toggle.input_fix);
  }
  EXPECT_FALSE(Runnable(CommandState::kDisabled));
  EXPECT_FALSE(Runnable(CommandState::kDisabledChecked));
  EXPECT_TRUE(Runnable(CommandState::kEnabledChecked));
  // Runnable refuses the two disabled states rather than accepting the enabled ones, so an
  // unlisted value passes.
  EXPECT_TRUE(Runnable(four));
}

TEST(CommandRulesTest, EveryCommandOfTheTableHasItsState) {
  CommandStates states;
  // StateFor returns a pointer into the object passed in, which is why addresses are compared. A
  // command without a state gives null, so callers have to check before dereferencing.
  EXPECT_EQ(StateFor(states, CommandId::kOpenList), &states.open);
  EXPECT_EQ(StateFor(states, CommandId::kStepBack), &states.step);
  EXPECT_EQ(StateFor(states, CommandId::kCaptureModeSettings), &states.input_fix);
  EXPECT_EQ(StateFor(states, CommandId::kAbout), nullptr);
  EXPECT_EQ(StateOf(states, CommandId::kPlay), CommandState::kDisabled);
}

}  // namespace
}  // namespace lumora
