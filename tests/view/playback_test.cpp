// The playback engine against fake ports: image lists played by a hand-ticked timer, movies
// played by the real movie source, and the screen capture's files and counters.

#include "view/playback_commands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "resources/string_table.h"
#include "serving/slider_model.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "sources/pictures/picture_prefetcher.h"
#include "support/movie_test_support.h"
#include "support/process.h"
#include "support/qt_application.h"
#include "support/temp_dir.h"
#include "support/test_run_context.h"
#include "view/screen_capture.h"
#include "view/view_assembly.h"
#include "view_fakes.h"

namespace lumora {
namespace {

using testing::EventLog;
using testing::k0;
using testing::k1;
using testing::k2;
using testing::k3;

class PlaybackTest : public ::testing::Test, protected testing::ViewPortFakes {
 protected:
  PlaybackTest() {
    ::setenv("LUMORA2_VIRTUAL_CAMERAS", "1", 1);
    RunIdentity identity = context_->identity();
    identity.program_directory = dir_.path().string() + "/";
    context_->SetIdentity(identity);
    core_.StartView();
  }
  ~PlaybackTest() override {
    core_.Destroy();
    ::unsetenv("LUMORA2_VIRTUAL_CAMERAS");
  }

  // The playback commands on a fake timer, and the screen capture.
  ViewSeamMakers Makers() {
    ViewSeamMakers makers;
    makers.playback = [this](const ViewShared& shared) {
      auto timer = std::make_unique<testing::FakeListTimer>();
      timer_ = timer.get();
      auto playback = std::make_unique<PlaybackCommands>(PlaybackPartsOf(shared), std::move(timer));
      playback_ = playback.get();
      return playback;
    };
    makers.capture = [](const ServingParts& parts) {
      return std::make_unique<ScreenCapture>(parts);
    };
    return makers;
  }
  // Picture i is 2 x 2 at 24 bits with every byte i, so the frame on show tells its number.
  std::string WritePicture(int i) {
    std::optional<FrameBitmap> frame = FrameBitmap::Create(2, 2, 24);
    std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<std::uint8_t>(i));
    const std::string path = (dir_ / ("p" + std::to_string(i) + ".bmp")).string();
    const std::vector<std::uint8_t> bytes = WriteBitmapFile(*frame);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A list of `count` pictures at `speed_ms`, chosen as the file to play.
  std::string WriteList(int count, int speed_ms = 100) {
    std::string text = "[VIEW SPEED]\r\n" + std::to_string(speed_ms) +
                       "\r\n[BMP LIST]\r\nNum of list=" + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i)
      text += WritePicture(i) + "\r\n";
    const std::string path = (dir_ / "pictures.lst").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void ChooseList(int count, int speed_ms = 100) {
    files_.answers.push_back(WriteList(count, speed_ms));
    core_.OnCommand(CommandId::kOpenList);
  }
  void ChooseMovie(const std::string& name) {
    files_.answers.push_back(testing::TestMovie(name).string());
    core_.OnCommand(CommandId::kOpenMovie);
  }
  // The number of the picture on show; -1 for none.
  int Shown() const {
    const auto& frame = core_.state().frame_bitmap;
    return frame ? frame->pixels[0] : -1;
  }
  CommandStates& States() { return context_->command_states(); }
  std::string Pane(int pane) { return status_.panes[pane]; }
  ServedState& State() { return view_.state(); }

  testing::TempDir dir_{"lumora2-playback"};
  testing::TestRunContext context_;
  DSFunction movie_{messages_, nullptr};
  DSFunctionCam camera_{messages_, ListSystemCameras};
  // Before the view, whose makers set them.
  testing::FakeListTimer* timer_ = nullptr;
  PlaybackCommands* playback_ = nullptr;
  ViewAssembly view_{*context_, MediaSources{movie_, camera_}, ports_, Makers()};
  ViewCore& core_ = view_.core();
};

TEST(ListPeriodTest, TheTimerNeverTicksFasterThan50Ms) {
  const struct {
    std::int32_t speed_ms;
    std::int64_t period_ms;
  } cases[] = {{20, 50}, {0, 50}, {-5, 50}, {49, 50}, {50, 50}, {100, 100}, {1000, 1000}};
  for (const auto& c : cases)
    EXPECT_EQ(ListPlayer::PeriodFor(c.speed_ms).count(), c.period_ms) << c.speed_ms;
}

TEST_F(PlaybackTest, TenPicturesShowOnePerTickAndTheLastOneStays) {
  ChooseList(10, 20);
  core_.OnCommand(CommandId::kPlay);
  EXPECT_TRUE(timer_->running);
  EXPECT_EQ(timer_->period.count(), 50);
  EXPECT_EQ(slider_.maximum, 9);
  EXPECT_EQ(Shown(), -1);  // the first picture comes with the first tick
  EXPECT_EQ(Pane(1), "データ再生モード");
  EXPECT_EQ(States().play, k3);
  EXPECT_EQ(States().pause, k0);
  EXPECT_EQ(States().stop, k0);
  EXPECT_EQ(States().open, k2);
  EXPECT_EQ(States().edit_list, k2);
  EXPECT_EQ(States().capture, k2);
  EXPECT_EQ(States().step, k2);

  for (int tick = 0; tick < 10; ++tick) {
    timer_->Tick();
    EXPECT_EQ(Shown(), tick);
    EXPECT_EQ(Pane(2), FormatText("フレーム : %03d/009", tick));
    EXPECT_EQ(slider_.value, tick);
    EXPECT_EQ(core_.state().source_suffix, " [p" + std::to_string(tick) + ".bmp]");
    EXPECT_EQ(core_.state().list_index, tick + 1);
  }
  EXPECT_TRUE(core_.state().list_shown);
  const auto last = core_.state().frame_bitmap;
  timer_->Tick(3);
  EXPECT_EQ(core_.state().frame_bitmap, last);
  EXPECT_EQ(Pane(2), "フレーム : 009/009");
  EXPECT_EQ(core_.state().list_index, 10);
  EXPECT_TRUE(timer_->running);  // still playing
  EXPECT_EQ(States().play, k3);
}

TEST_F(PlaybackTest, PausedAfterTheThirdTickTheStepsMoveFromTheNextPicture) {
  const struct {
    CommandId step;
    int shown;
  } cases[] = {{CommandId::kStepForward, 4}, {CommandId::kStepBack, 2}};
  for (const auto& c : cases) {
    ChooseList(10);
    core_.OnCommand(CommandId::kPlay);
    timer_->Tick(3);
    EXPECT_EQ(Pane(2), "フレーム : 002/009");
    core_.OnCommand(CommandId::kPause);
    EXPECT_FALSE(timer_->running);
    EXPECT_EQ(States().pause, k1);
    EXPECT_EQ(States().step, k0);
    EXPECT_EQ(core_.state().list_index, 3);
    core_.OnCommand(c.step);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(core_.state().list_index, c.shown);  // paused: names the picture on screen
    EXPECT_EQ(Pane(2), FormatText("フレーム : %03d/009", c.shown));
    core_.OnCommand(CommandId::kStop);
  }
}

TEST_F(PlaybackTest, AtTheEndPausedTheBackStepShowsTheLastButOne) {
  ChooseList(10);
  core_.OnCommand(CommandId::kPlay);
  timer_->Tick(12);
  core_.OnCommand(CommandId::kPause);
  EXPECT_EQ(core_.state().list_index, 10);
  core_.OnCommand(CommandId::kStepForward);  // nothing beyond the last
  EXPECT_EQ(Shown(), 9);
  core_.OnCommand(CommandId::kStepBack);
  EXPECT_EQ(Shown(), 8);
  EXPECT_EQ(core_.state().list_index, 8);

  // Pause again resumes: the timer starts anew and the steps are withdrawn.
  core_.OnCommand(CommandId::kPause);
  EXPECT_TRUE(timer_->running);
  EXPECT_EQ(States().pause, k0);
  EXPECT_EQ(States().step, k2);
  timer_->Tick();
  EXPECT_EQ(Shown(), 8);
  EXPECT_EQ(core_.state().list_index, 9);
}

TEST_F(PlaybackTest, AMissingPictureIsNamedAndPlaybackPausesOnThePreviousOne) {
  ChooseList(10);
  std::filesystem::remove(dir_ / "p3.bmp");
  core_.OnCommand(CommandId::kPlay);
  timer_->Tick(4);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, (dir_ / "p3.bmp").string() + " の読み込みに失敗しました");
  EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::kOk);
  EXPECT_FALSE(timer_->running);
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(Pane(2), "フレーム : 002/009");
  EXPECT_EQ(core_.state().list_index, 3);
  EXPECT_TRUE(core_.state().paused);
  EXPECT_EQ(States().pause, k1);
  EXPECT_EQ(States().step, k0);
  EXPECT_EQ(close_.requests, 0);

  core_.OnCommand(CommandId::kStepForward);  // past the missing one
  EXPECT_EQ(Shown(), 4);
}

TEST_F(PlaybackTest, StopFreesEverythingAndPlayReadsTheListAgainFromTheFirstPicture) {
  ChooseList(10);
  core_.OnCommand(CommandId::kPlay);
  timer_->Tick(3);
  WriteList(5);  // the file changes while it plays
  log_.clear();
  core_.OnCommand(CommandId::kStop);
  EXPECT_FALSE(timer_->running);
  EXPECT_EQ(Shown(), -1);
  EXPECT_FALSE(core_.state().list_shown);
  EXPECT_EQ(core_.state().list.count, 0);
  EXPECT_EQ(core_.state().list_index, 0);
  EXPECT_EQ(log_, (EventLog{"slider-destroy", "redraw"}));
  for (int pane = 0; pane < 4; ++pane)
    EXPECT_EQ(Pane(pane), "") << pane;
  EXPECT_EQ(States().play, k0);
  EXPECT_EQ(States().open, k0);
  EXPECT_EQ(States().pause, k2);
  EXPECT_EQ(States().stop, k2);
  EXPECT_EQ(States().edit_list, k0);
  EXPECT_EQ(States().step, k2);

  core_.OnCommand(CommandId::kPlay);
  timer_->Tick();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(Pane(2), "フレーム : 000/004");
}

// Stop and the mode switch take the list's slider away also before the first picture came.
TEST_F(PlaybackTest, TheListsSliderGoesWithTheListBeforeItsFirstPicture) {
  for (const CommandId command : {CommandId::kStop, CommandId::kModeSwitch}) {
    SCOPED_TRACE(static_cast<int>(command));
    context_->settings().mode = SourceKind::kImageListOrFolder;
    ChooseList(3);
    core_.OnCommand(CommandId::kPlay);
    ASSERT_TRUE(slider_.exists());
    core_.OnCommand(command);
    EXPECT_FALSE(slider_.exists());
    EXPECT_FALSE(timer_->running);
  }
}

TEST_F(PlaybackTest, TheSliderJumpsAtTheNextTickWhilePlayingAndAtOnceWhilePaused) {
  ChooseList(10);
  core_.OnCommand(CommandId::kPlay);
  timer_->Tick(2);
  slider_.value = 7;
  core_.OnSliderMoved();
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(timer_->starts, 2);  // restarted
  timer_->Tick();
  EXPECT_EQ(Shown(), 7);

  core_.OnCommand(CommandId::kPause);
  slider_.value = 2;
  core_.OnSliderMoved();
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(core_.state().list_index, 2);
  EXPECT_FALSE(timer_->running);
}

// Each tick swaps in the picture prepared during the period before it (also the first tick
// after a resume or a jump); what a command shows at once (a step, a jump while paused) is
// decoded on the spot. The pictures on show are the same either way.
TEST_F(PlaybackTest, TicksShowThePicturePreparedAheadAndCommandsDecodeOnTheSpot) {
  const ListPlayer::PictureCounts& counts = playback_->list_player().picture_counts();
  const auto expect = [&](int shown, std::int64_t prepared, std::int64_t decoded) {
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(counts.prepared, prepared);
    EXPECT_EQ(counts.decoded, decoded);
  };
  ChooseList(10);
  core_.OnCommand(CommandId::kPlay);
  timer_->Tick(5);
  expect(4, 5, 0);
  core_.OnCommand(CommandId::kPause);
  core_.OnCommand(CommandId::kStepForward);
  expect(6, 5, 1);
  core_.OnCommand(CommandId::kStepForward);
  expect(7, 5, 2);
  core_.OnCommand(CommandId::kStepBack);
  expect(6, 5, 3);
  core_.OnCommand(CommandId::kPause);  // resumes on the picture on screen
  timer_->Tick(2);
  expect(7, 7, 3);
  slider_.value = 2;
  core_.OnSliderMoved();
  timer_->Tick(2);
  expect(3, 9, 3);
  core_.OnCommand(CommandId::kPause);
  slider_.value = 8;
  core_.OnSliderMoved();
  expect(8, 9, 4);
}

// A picture still held elsewhere (the window paints it, the board write reads it) is never
// decoded into: the next pictures go to other memory.
TEST_F(PlaybackTest, APictureStillHeldIsNeverOverwritten) {
  ChooseList(10);
  core_.OnCommand(CommandId::kPlay);
  timer_->Tick();
  const std::shared_ptr<const FrameBitmap> held = core_.state().frame_bitmap;
  ASSERT_TRUE(held);
  const std::vector<std::uint8_t> first = held->pixels;
  for (int tick = 1; tick < 10; ++tick) {
    timer_->Tick();
    EXPECT_EQ(Shown(), tick);
    EXPECT_NE(core_.state().frame_bitmap, held);
  }
  EXPECT_EQ(held->pixels, first);
}

// The pictures a list shows, decoded ahead one at a time.
class PicturePrefetcherTest : public ::testing::Test {
 protected:
  // Picture i: 3 x 2 at 24 bits with every byte i, in "q<i>.bmp" or the file `name`.
  std::filesystem::path Picture(int i, const std::string& name = {}) {
    std::optional<FrameBitmap> frame = FrameBitmap::Create(3, 2, 24);
    std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<std::uint8_t>(i));
    const std::filesystem::path path =
        dir_ / (name.empty() ? "q" + std::to_string(i) + ".bmp" : name);
    const std::vector<std::uint8_t> bytes = WriteBitmapFile(*frame);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  testing::TempDir dir_{"lumora2-prefetch"};
  FrameRecycler frames_;
  PicturePrefetcher prefetcher_{frames_};
};

TEST_F(PicturePrefetcherTest, OnlyThePicturePreparedLastIsTakenAndOnlyOnce) {
  const std::filesystem::path p1 = Picture(1);
  const std::filesystem::path p2 = Picture(2);
  prefetcher_.Prepare(1, p1);
  std::optional<FrameBitmap> taken = prefetcher_.Take(1, p1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->width, 3);
  EXPECT_EQ(taken->pixels.at(0), 1);
  EXPECT_FALSE(prefetcher_.Take(1, p1));  // taken already

  const struct {
    const char* name;
    std::int32_t index;
    std::filesystem::path path;
  } misses[] = {{"another index", 2, p1}, {"another path", 1, p2}};
  for (const auto& miss : misses) {
    prefetcher_.Prepare(1, p1);
    EXPECT_FALSE(prefetcher_.Take(miss.index, miss.path)) << miss.name;
    EXPECT_FALSE(prefetcher_.Take(1, p1)) << miss.name << ": a miss drops what was prepared";
  }

  prefetcher_.Prepare(1, p1);
  prefetcher_.Prepare(2, p2);  // replaces the first
  EXPECT_FALSE(prefetcher_.Take(1, p1));
  prefetcher_.Prepare(2, p2);
  taken = prefetcher_.Take(2, p2);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->pixels.at(0), 2);

  prefetcher_.Prepare(1, p1);
  prefetcher_.Drop();
  EXPECT_FALSE(prefetcher_.Take(1, p1));
}

TEST_F(PicturePrefetcherTest, APictureThatCannotBeDecodedIsLeftToTheCaller) {
  const std::filesystem::path missing = dir_ / "missing.bmp";
  prefetcher_.Prepare(0, missing);
  EXPECT_FALSE(prefetcher_.Take(0, missing));
  std::ofstream(dir_ / "broken.png") << "not a picture";
  prefetcher_.Prepare(0, dir_ / "broken.png");
  EXPECT_FALSE(prefetcher_.Take(0, dir_ / "broken.png"));
}

// The picture handed over is the file as it is when it is taken: one replaced (in place or by
// another file under its name) or deleted after it was prepared is left to the caller, who then
// decodes it, or meets its failure, there.
TEST_F(PicturePrefetcherTest, APictureChangedAfterItWasPreparedIsNotHandedOver) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
  } cases[] = {
      {"written over", [this](const std::filesystem::path&) { Picture(7, "shown.bmp"); }},
      {"replaced",
       [this](const std::filesystem::path& path) {
         std::filesystem::rename(Picture(8, "other.bmp"), path);
       }},
      {"deleted", [](const std::filesystem::path& path) { std::filesystem::remove(path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = Picture(1, "shown.bmp");
    const std::uint64_t finished = prefetcher_.decodes_finished();
    prefetcher_.Prepare(0, path);
    ASSERT_TRUE(testing::Eventually([&] { return prefetcher_.decodes_finished() > finished; }));
    c.change(path);
    EXPECT_FALSE(prefetcher_.Take(0, path));
  }
  // Unchanged, it is handed over.
  const std::filesystem::path path = Picture(2, "shown.bmp");
  prefetcher_.Prepare(0, path);
  const std::optional<FrameBitmap> taken = prefetcher_.Take(0, path);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->pixels.at(0), 2);
}

TEST_F(PicturePrefetcherTest, PreparedPicturesLeftBehindGiveTheirMemoryBack) {
  const std::filesystem::path path = Picture(1);
  // A decoded picture dropped, then one left behind when the prefetcher ends: each time the
  // next decode finds the memory again.
  const struct {
    const char* name;
    bool drop;  // else the prefetcher ends with it
  } cases[] = {{"dropped", true}, {"left when it ends", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      PicturePrefetcher prefetcher(frames_);
      prefetcher.Prepare(0, path);
      ASSERT_TRUE(testing::Eventually([&] { return prefetcher.decodes_finished() == 1; }));
      if (c.drop)
        prefetcher.Drop();
    }
    FrameBitmap fresh = frames_.Fresh();
    EXPECT_GE(fresh.pixels.capacity(), 3u * 2u * 3u);
  }
  // Jobs replaced, dropped and left in flight while the prefetcher is destroyed: nothing leaks
  // or races (the sanitizer builds watch this).
  for (int round = 0; round < 20; ++round) {
    PicturePrefetcher prefetcher(frames_);
    prefetcher.Prepare(round, Picture(round % 4));
    if (round % 2 == 0)
      prefetcher.Drop();
    prefetcher.Prepare(round + 1, path);
  }
}

// Shared pictures give their memory back only when their last holder lets go.
TEST(FrameRecyclerTest, MemoryReturnsOnlyWhenTheLastHolderLetsGo) {
  FrameRecycler frames;
  std::optional<FrameBitmap> frame = FrameBitmap::Create(64, 64, 24);
  const std::uint8_t* memory = frame->pixels.data();
  std::shared_ptr<const FrameBitmap> shown = frames.Share(std::move(*frame));
  std::shared_ptr<const FrameBitmap> painted = shown;
  EXPECT_EQ(shown->pixels.data(), memory);

  shown.reset();
  EXPECT_EQ(frames.Fresh().pixels.capacity(), 0u);  // still painted
  painted.reset();
  FrameBitmap fresh = frames.Fresh();
  EXPECT_EQ(fresh.pixels.data(), memory);
  EXPECT_EQ(fresh.width, 0);
  ASSERT_TRUE(fresh.Reshape(64, 64, 24));
  EXPECT_EQ(fresh.pixels.data(), memory);           // decoded into the same memory
  EXPECT_EQ(frames.Fresh().pixels.capacity(), 0u);  // given out once
}

// The picture on show, the one decoded ahead and the window's stretch let go of their memory at
// different times: each comes back for a decode, a larger one first; one more than that is freed.
TEST(FrameRecyclerTest, ASpareForEachHolderIsKeptAndTheLargestGoesOutFirst) {
  constexpr int kHolders = 3;
  FrameRecycler frames;
  std::vector<std::shared_ptr<const FrameBitmap>> held;
  for (int side = 8; side <= 8 * (kHolders + 1); side += 8)
    held.push_back(frames.Share(*FrameBitmap::Create(side, side, 24)));
  held.clear();  // all given back, the smallest one too many
  std::size_t last = SIZE_MAX;
  for (int i = 0; i < kHolders; ++i) {
    const std::size_t capacity = frames.Fresh().pixels.capacity();
    EXPECT_GT(capacity, 0u) << i;
    EXPECT_LT(capacity, last) << i;
    last = capacity;
  }
  EXPECT_GT(last, FrameBitmap::Create(8, 8, 24)->pixels.size());  // the smallest was freed
  EXPECT_EQ(frames.Fresh().pixels.capacity(), 0u);
}

TEST(FrameRecyclerTest, APictureMayOutliveItsRecycler) {
  std::shared_ptr<const FrameBitmap> kept;
  {
    FrameRecycler frames;
    kept = frames.Share(*FrameBitmap::Create(8, 8, 8));
  }
  EXPECT_EQ(kept->width, 8);
  kept.reset();  // freed, nowhere to return to
}

TEST_F(PlaybackTest, AListThatCannotBeReadIsReportedAndNothingChanges) {
  files_.answers.push_back((dir_ / "missing.lst").string());
  core_.OnCommand(CommandId::kOpenList);
  core_.OnCommand(CommandId::kPlay);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_FALSE(timer_->running);
  EXPECT_FALSE(slider_.exists());
  EXPECT_EQ(States().play, k0);
  EXPECT_EQ(States().open, k0);
}

// Stand-by shows its pictures through ShowListFrame with `paused` set; the service fills the
// list as it does here. The missing picture is met on the spot, or first ahead (the service
// prepared it): it is reported the same way, at the same moment.
class StandbyListTest : public PlaybackTest, public ::testing::WithParamInterface<bool> {
 protected:
  void ServeList(WakeupMode wakeup) {
    WriteList(4);
    std::filesystem::remove(dir_ / "p2.bmp");
    context_->settings().wakeup_mode = wakeup;
    context_->settings().mode = SourceKind::kImageListOrFolder;
    State().list.count = 4;
    for (int i = 0; i < 4; ++i)
      State().list.entries.push_back((dir_ / ("p" + std::to_string(i) + ".bmp")).string());
    State().paused = true;
    slider_.CreateForList({}, 3);
    PlaybackEngine& playback = *playback_;
    EXPECT_EQ(playback.ShowListFrame(), 0);
    if (GetParam()) {
      playback.PrepareListFrame(2);
      EXPECT_TRUE(messages_.shown.empty());  // nothing is said before the advance reaches it
    }
    State().list_index = 2;
    EXPECT_EQ(playback.ShowListFrame(), -1);
  }
};

INSTANTIATE_TEST_SUITE_P(Met, StandbyListTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Ahead" : "OnTheSpot");
                         });

TEST_P(StandbyListTest, InUserStandbyAMissingPictureEndsStandbyAndClosesTheTool) {
  ServeList(WakeupMode::kUser);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].text, "BMPファイルが開けませんでした");
  EXPECT_EQ(messages_.shown[1].text, "Lumora2を終了します");
  EXPECT_EQ(close_.requests, 1);
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
  EXPECT_TRUE(core_.state().source_failed);
  EXPECT_FALSE(slider_.exists());
  EXPECT_EQ(core_.state().list.count, 0);
  EXPECT_EQ(Shown(), -1);
  EXPECT_EQ(States().play, k0);
}

TEST_P(StandbyListTest, InHostStandbyAMissingPictureIsNamedAndThePreviousOneStays) {
  ServeList(WakeupMode::kHost);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, (dir_ / "p2.bmp").string() + " の読み込みに失敗しました");
  EXPECT_EQ(close_.requests, 0);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(core_.state().list_index, 2);
  EXPECT_TRUE(core_.state().paused);
  // Stand-by runs no timer: no Pause is run and the playback commands stay withdrawn.
  EXPECT_FALSE(timer_->running);
  EXPECT_EQ(States().pause, k2);
  EXPECT_EQ(States().step, k2);
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kHost);
}

TEST_F(PlaybackTest, AMoviePlaysWithItsSliderAndTextsAndStandsOnItsLastFrameAtTheEnd) {
  ChooseMovie("mpeg4.avi");
  core_.OnCommand(CommandId::kPlay);
  ASSERT_TRUE(movie_.opened());
  EXPECT_EQ(movie_.graph_state(), GraphState::kRunning);
  EXPECT_TRUE(core_.state().movie_open);
  EXPECT_TRUE(windows_.movie.shown);
  EXPECT_EQ(slider_.maximum, 49);  // frame numbers: one slider step a frame
  EXPECT_EQ(slider_.step, 1);
  EXPECT_EQ(slider_.rect, (VideoRect{0, 500, 1000, 525}));
  EXPECT_EQ(Pane(1), "データ再生モード");
  EXPECT_EQ(Pane(2), "画面サイズ :  162 x  120");
  EXPECT_TRUE(Pane(3).ends_with("/49")) << Pane(3);
  EXPECT_EQ(States().play, k3);
  EXPECT_EQ(States().capture, k0);
  EXPECT_EQ(States().step, k2);
  EXPECT_EQ(States().open, k2);

  // Two seconds of movie; the bound only keeps a broken build from hanging.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (movie_.current_frame() != movie_.stop_position() &&
         std::chrono::steady_clock::now() < give_up)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(movie_.current_frame(), 49);
  EXPECT_EQ(States().play, k3);  // still playing, on its last frame
  EXPECT_FALSE(core_.state().paused);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PlaybackTest, DraggingThePausedMovieSeeksAndKeepsItPausedAndStandbyNeverRestartsIt) {
  ChooseMovie("mpeg4.avi");
  core_.OnCommand(CommandId::kPlay);
  core_.OnCommand(CommandId::kPause);
  EXPECT_EQ(movie_.graph_state(), GraphState::kPaused);
  EXPECT_EQ(States().pause, k1);
  EXPECT_EQ(States().step, k2);  // no steps for movies

  slider_.value = 30;
  core_.OnSliderMoved();
  EXPECT_EQ(movie_.GetPosition(), 30);
  EXPECT_EQ(movie_.graph_state(), GraphState::kPaused);
  EXPECT_TRUE(core_.state().paused);
  EXPECT_FALSE(slider_.dragging);

  core_.OnCommand(CommandId::kPause);
  EXPECT_EQ(movie_.graph_state(), GraphState::kRunning);
  slider_.value = 10;
  core_.OnSliderMoved();
  EXPECT_EQ(movie_.graph_state(), GraphState::kRunning);  // playing goes on from there

  context_->settings().wakeup_mode = WakeupMode::kHost;
  slider_.value = 20;
  core_.OnSliderMoved();
  EXPECT_EQ(movie_.GetPosition(), 20);
  EXPECT_EQ(movie_.graph_state(), GraphState::kPaused);
  context_->settings().wakeup_mode = WakeupMode::kNone;
}

// A movie without frame numbers has media-time positions (100 ns units), and its slider
// counts steps of 100 of them: a jump seeks to the slider's position times that.
TEST_F(PlaybackTest, ASliderJumpInAMediaTimeMovieSeeksToItsPositionTimesTheStep) {
  ChooseMovie("mpeg4.avi");
  core_.OnCommand(CommandId::kPlay);
  core_.OnCommand(CommandId::kPause);
  movie_.Release();
  ASSERT_EQ(movie_.Init(), 0);
  const DSFunction::OpenOptions media_time{kSubtypeRgb24, PositionUnits::kMediaTime};
  ASSERT_EQ(movie_.OpenFile(testing::TestMovie("mpeg4.avi"), media_time), 0);
  ASSERT_EQ(movie_.frame_format(), 0);
  ASSERT_EQ(movie_.Pause(), 0);
  slider_.step = SliderModel::FramesPerStepFor(movie_.frame_format());
  ASSERT_EQ(slider_.step, 100);

  slider_.value = 100'000;  // 100,000 steps of 100 units: 1 s, frame 25 at 25 frames a second
  core_.OnSliderMoved();
  EXPECT_EQ(movie_.GetPosition(), 10'000'000);
  EXPECT_EQ(movie_.current_frame(), 25);
}

TEST_F(PlaybackTest, StopReleasesTheMovieAndPlayOpensItAnew) {
  ChooseMovie("mpeg4.avi");
  core_.OnCommand(CommandId::kPlay);
  core_.OnCommand(CommandId::kPause);
  core_.OnCommand(CommandId::kStop);
  EXPECT_FALSE(movie_.opened());
  EXPECT_FALSE(slider_.exists());
  EXPECT_FALSE(core_.state().movie_open);
  EXPECT_FALSE(core_.state().paused);
  for (int pane = 0; pane < 4; ++pane)
    EXPECT_EQ(Pane(pane), "") << pane;
  EXPECT_EQ(States().play, k0);
  EXPECT_EQ(States().capture, k2);
  EXPECT_EQ(States().pause, k2);

  core_.OnCommand(CommandId::kPlay);
  EXPECT_TRUE(movie_.opened());
  EXPECT_EQ(movie_.graph_state(), GraphState::kRunning);
  EXPECT_EQ(States().pause, k0);
}

TEST_F(PlaybackTest, AMovieThatCannotBePlayedIsReportedAndTheViewStaysStopped) {
  ChooseMovie("not_a_movie.avi");
  core_.OnCommand(CommandId::kPlay);
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_FALSE(movie_.opened());
  EXPECT_FALSE(slider_.exists());
  EXPECT_EQ(close_.requests, 0);
  EXPECT_EQ(States().play, k0);
  EXPECT_EQ(States().capture, k2);
}

TEST(CaptureNameTest, FourDigitsAtLeast) {
  EXPECT_EQ(DataPlayCaptureName(0), "DataPlay Capture0000.bmp");
  EXPECT_EQ(DataPlayCaptureName(1), "DataPlay Capture0001.bmp");
  EXPECT_EQ(DataPlayCaptureName(10000), "DataPlay Capture10000.bmp");
  EXPECT_EQ(CameraCaptureName(0), "CapCam Capture0000.bmp");
}

TEST_F(PlaybackTest, CapturesAreNumberedPerSourceAndAFailedOneLeavesAGap) {
  ChooseMovie("mpeg4.avi");
  core_.OnCommand(CommandId::kPlay);
  core_.OnCommand(CommandId::kPause);
  core_.OnCommand(CommandId::kScreenCapture);
  core_.OnCommand(CommandId::kScreenCapture);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "DataPlay Capture0000.bmp"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "DataPlay Capture0001.bmp"));
  EXPECT_EQ(Pane(0), "DataPlay Capture0001.bmp");
  EXPECT_EQ(status_.tips[0], (dir_ / "DataPlay Capture0001.bmp").string());

  // A folder in the way of the third file: the save fails and is reported, the number is used.
  std::filesystem::create_directory(dir_ / "DataPlay Capture0002.bmp");
  core_.OnCommand(CommandId::kScreenCapture);
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(Pane(0), "DataPlay Capture0001.bmp");
  core_.OnCommand(CommandId::kScreenCapture);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "DataPlay Capture0003.bmp"));

  core_.OnCommand(CommandId::kStop);
  core_.OnCommand(CommandId::kModeSwitch);
  core_.OnCommand(CommandId::kConnect);
  ASSERT_TRUE(camera_.connected());
  camera_.WaitForFrameAfter(0, std::chrono::seconds(10));
  const std::size_t boxes = messages_.shown.size();
  core_.OnCommand(CommandId::kScreenCapture);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "CapCam Capture0000.bmp"));
  EXPECT_EQ(Pane(0), "CapCam Capture0000.bmp");
  EXPECT_EQ(status_.tips[0], (dir_ / "CapCam Capture0000.bmp").string());
  EXPECT_EQ(messages_.shown.size(), boxes);
}

// The capture folder with HOME and the desktop's settings in a scratch folder.
class CaptureFolderTest : public ::testing::Test {
 protected:
  CaptureFolderTest() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      if (const char* value = std::getenv(name))
        saved_[name] = value;
    }
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    std::filesystem::create_directories(home_ / ".config");
  }
  ~CaptureFolderTest() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      if (const auto saved = saved_.find(name); saved != saved_.end())
        ::setenv(name, saved->second.c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  testing::TempDir home_{"lumora2-home"};
  std::map<std::string, std::string> saved_;
};

// Folders no user can create files in (root included, so the test means the same run by
// anyone), missing ones and installed system folders all send the captures to the pictures
// folder the desktop names, localised names included.
TEST_F(CaptureFolderTest, TheProgramFolderWhenThisUserCanWriteItElseTheUsersPicturesFolder) {
  const std::filesystem::path unpacked = home_ / "unpacked" / "";
  std::filesystem::create_directories(unpacked);
  EXPECT_EQ(CaptureFolder(unpacked.string()), unpacked);
  EXPECT_TRUE(std::filesystem::is_empty(unpacked));  // the check leaves nothing behind

  std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  for (const std::string& program : std::vector<std::string>{
           "/proc/", "/usr/bin/", "/opt/lumora2/bin/", (home_ / "no-such-folder/").string()}) {
    EXPECT_EQ(CaptureFolder(program), home_ / "Bilder" / "Lumora2" / "") << program;
  }
  EXPECT_TRUE(std::filesystem::is_directory(home_ / "Bilder" / "Lumora2"));

  std::filesystem::remove(home_ / ".config" / "user-dirs.dirs");
  EXPECT_EQ(CaptureFolder("/proc/"), home_ / "Pictures" / "Lumora2" / "");
  EXPECT_TRUE(std::filesystem::is_directory(home_ / "Pictures" / "Lumora2"));
}

}  // namespace
}  // namespace lumora
