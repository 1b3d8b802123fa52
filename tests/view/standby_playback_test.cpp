// Stand-by with the real playback engine, the real stand-by service and real movies, pictures and
// virtual cameras, against fake ports: what the user can and cannot do around a failed start or
// a failed picture, what a host's restart leaves on screen, and how a movie is served.

#include <gtest/gtest.h>

#include <QImage>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/text_convert.h"

#include "serving/standby_server.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "support/movie_test_support.h"
#include "support/temp_dir.h"
#include "support/test_run_context.h"
#include "view/command_rules.h"
#include "view/playback_commands.h"
#include "view/view_assembly.h"
#include "view_fakes.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::k0;
using testing::k1;
using testing::k2;
using Response = testing::FakeBoardLink::Response;

class StandbyPlaybackTest : public ::testing::Test, protected testing::ViewPortFakes {
 protected:
  StandbyPlaybackTest() { ::setenv("LUMORA2_VIRTUAL_CAMERAS", "2", 1); }
  ~StandbyPlaybackTest() override {
    core_.Destroy();
    ::unsetenv("LUMORA2_VIRTUAL_CAMERAS");
  }

  // The playback commands on a fake timer and the stand-by service on the fake board.
  ViewSeamMakers Makers() {
    ViewSeamMakers makers;
    makers.playback = [this](const ViewShared& shared) {
      auto timer = std::make_unique<testing::FakeListTimer>();
      timer_ = timer.get();
      return std::make_unique<PlaybackCommands>(PlaybackPartsOf(shared), std::move(timer));
    };
    makers.standby = [this](const ServingParts& parts) {
      return std::make_unique<StandbyServer>(parts, &board_);
    };
    return makers;
  }
  void SetRecord(SourceType type, const std::string& name, std::int32_t loop_mode = 0) {
    context_->ReplaceRecord(testing::StandbyRecord(context_->record(), type, name, loop_mode));
  }
  // The view starts in stand-by on `type` named `name`, as the settings or a host's launch ask.
  void Start(SourceType type, const std::string& name, WakeupMode wakeup = WakeupMode::kHost,
             std::int32_t loop_mode = 0) {
    SetRecord(type, name, loop_mode);
    context_->settings().wakeup_mode = wakeup;
    core_.StartView();
  }
  // A host's record arrives while the view shows whatever it shows.
  int Restart(SourceType type, const std::string& name, std::int32_t loop_mode = 0) {
    SetRecord(type, name, loop_mode);
    return core_.RestartStandbyForHost();
  }
  Response Signal(std::int32_t task_id, std::int32_t image_id = 4) {
    TaskSignalEvent event;
    event.kind = TaskSignalKind::kArrived;
    event.record.task_id = task_id;
    event.record.image_id = image_id;
    view_.standby().ServeTaskSignal(event);
    return board_.responses.empty() ? Response{} : board_.responses.back();
  }
  std::size_t WritesToTheBoard() const { return board_.writes.size() + movie_board_.writes.size(); }
  // Picture i is 2 x 2 at 24 bits with every byte i; `missing` are listed but not written.
  std::string ListFile(int count, std::vector<int> missing = {}) {
    std::string text =
        "[VIEW SPEED]\r\n100\r\n[BMP LIST]\r\nNum of list=" + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
      const fs::path path = dir_.path() / ("p" + std::to_string(i) + ".bmp");
      if (std::find(missing.begin(), missing.end(), i) == missing.end()) {
        std::optional<FrameBitmap> frame = FrameBitmap::Create(2, 2, 24);
        std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<std::uint8_t>(i));
        WriteFile(path, WriteBitmapFile(*frame));
      }
      text += path.string() + "\r\n";
    }
    const fs::path list = dir_.path() / "pictures.lst";
    std::ofstream(list, std::ios::binary) << text;
    return list.string();
  }
  static void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The picture the list wrote last (every byte of picture i is i).
  int LastListPicture() const { return board_.writes.empty() ? -1 : board_.writes.back().rows[0]; }
  CommandStates& States() { return context_->command_states(); }
  std::string Pane(int pane) { return status_.panes[pane]; }

  testing::TempDir dir_{"lumora2-standby-playback"};
  testing::TestRunContext context_;
  testing::RecordingBoard movie_board_;
  DSFunction movie_{messages_, &movie_board_};
  DSFunctionCam camera_{messages_, ListSystemCameras};
  testing::FakeListTimer* timer_ = nullptr;  // before the view, whose maker sets it
  ViewAssembly view_{*context_, MediaSources{movie_, camera_}, ports_, Makers()};
  ViewCore& core_ = view_.core();
};

// After any failed start the tool is in stand-by and shows it: only 32822 is offered (checked),
// the strip is no button, and every signal is answered 0 with nothing written, whatever the user
// tries to open or play meanwhile. A user's stand-by stays asked for, to be resumed next time.
struct FailedStartCase {
  const char* name;
  SourceType type;
  const char* source;  // a camera number, or a file in the test folder (or of the test movies)
  WakeupMode wakeup;
  bool test_movie = false;
};

void PrintTo(const FailedStartCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedStartTest : public StandbyPlaybackTest,
                        public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, TheToolStaysInStandbyAndServesNothing) {
  const FailedStartCase& c = GetParam();
  const std::string source = c.type == SourceType::kCamera ? c.source
                             : c.test_movie                ? testing::TestMovie(c.source).string()
                                                           : (dir_.path() / c.source).string();
  Start(c.type, source, c.wakeup);
  EXPECT_TRUE(core_.state().source_failed);
  EXPECT_EQ(Pane(1), "映像入力待ち受けモード");
  EXPECT_EQ(Pane(2), "");
  EXPECT_EQ(Pane(3), "");
  EXPECT_EQ(States().standby, k1);
  for (CommandId command : {CommandId::kOpenMovie, CommandId::kPlay, CommandId::kPause,
                            CommandId::kStop, CommandId::kStepForward, CommandId::kConnect,
                            CommandId::kModeSwitch, CommandId::kStretch, CommandId::kInputFix})
    EXPECT_EQ(StateOf(States(), command), k2) << static_cast<int>(command);

  // The strip is no button: no hand, and a click opens nothing.
  const std::int32_t strip_y = surface_.client.height - 5;
  files_.answers.push_back(testing::TestMovie("mpeg4.avi").string());
  core_.OnMouseMove(strip_y);
  EXPECT_FALSE(core_.WantsHandCursor());
  core_.OnLeftButtonDown();
  core_.OnLeftButtonUp();
  EXPECT_TRUE(files_.requests.empty());
  // Nor do the withdrawn commands run.
  core_.OnCommand(CommandId::kOpenMovie);
  core_.OnCommand(CommandId::kPlay);
  EXPECT_FALSE(movie_.opened());

  EXPECT_EQ(Signal(1), (Response{1, 0, 0}));
  EXPECT_EQ(Signal(2), (Response{2, 0, 0}));
  EXPECT_EQ(WritesToTheBoard(), 0u);
  EXPECT_EQ(context_->settings().wakeup_mode, c.wakeup);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FailedStartTest,
    ::testing::Values(FailedStartCase{"MissingMovieAtLaunch", SourceType::kMovie, "missing.avi",
                                      WakeupMode::kUser},
                      FailedStartCase{"MissingMovieFromHost", SourceType::kMovie, "missing.avi",
                                      WakeupMode::kHost},
                      FailedStartCase{"NotAMovie", SourceType::kMovie, "not_a_movie.avi",
                                      WakeupMode::kHost, true},
                      FailedStartCase{"MissingList", SourceType::kImageList, "missing.lst",
                                      WakeupMode::kUser},
                      FailedStartCase{"EmptyFolder", SourceType::kFolder, ".", WakeupMode::kHost},
                      FailedStartCase{"NoSuchCamera", SourceType::kCamera, "5", WakeupMode::kUser}),
    [](const ::testing::TestParamInfo<FailedStartCase>& p) { return std::string(p.param.name); });

// Leaving stand-by after a failed start enters a mode whose children follow the window again.
TEST_F(StandbyPlaybackTest, AfterAFailedStartTheCameraModeFollowsResizes) {
  Start(SourceType::kCamera, "5", WakeupMode::kUser);
  ASSERT_TRUE(core_.state().source_failed);
  core_.OnCommand(CommandId::kStandby);  // leaves stand-by into camera capture
  ASSERT_EQ(context_->settings().mode, SourceKind::kCamera);
  EXPECT_FALSE(core_.state().source_failed);
  surface_.client = {600, 300};
  core_.OnResized();
  EXPECT_EQ(camera_list_.rect, (VideoRect{0, 275, 600, 375}));

  core_.OnCommand(CommandId::kConnect);
  ASSERT_TRUE(core_.state().camera_connected);
  windows_.camera.rect = {};
  surface_.client = {800, 400};
  core_.OnResized();
  EXPECT_GT(windows_.camera.rect.width(), 0);
  EXPECT_LE(windows_.camera.rect.bottom, 400 - 18);
}

TEST_F(StandbyPlaybackTest, AfterAFailedMovieStartDataPlayFitsTheVideoToResizes) {
  Start(SourceType::kMovie, (dir_.path() / "missing.avi").string(), WakeupMode::kUser);
  core_.OnCommand(CommandId::kStandby);  // leaves stand-by into data play
  files_.answers.push_back(testing::TestMovie("mpeg4.avi").string());
  core_.OnCommand(CommandId::kOpenMovie);
  core_.OnCommand(CommandId::kPlay);
  ASSERT_TRUE(movie_.opened());
  surface_.client = {600, 343};
  windows_.movie.owner = surface_.client;
  core_.OnResized();
  // 162 x 120 at its own size, centred in the 600 x 300 above the slider.
  EXPECT_EQ(windows_.movie.rect, (VideoRect{219, 90, 381, 210}));
  EXPECT_EQ(slider_.rect, (VideoRect{0, 300, 600, 325}));
}

// In stand-by a picture that cannot be read is named; the signal is still answered, the previous
// picture stays served, and no playback command or timer comes to life.
TEST_F(StandbyPlaybackTest, APictureFailureInHostStandbyAnswersAndOffersNoPlayback) {
  Start(SourceType::kImageList, ListFile(4, {2}), WakeupMode::kHost);
  EXPECT_EQ(Signal(1), (Response{1, 0, 0}));
  EXPECT_EQ(LastListPicture(), 0);
  EXPECT_EQ(Signal(2), (Response{2, 0, 0}));  // writes picture 1, then cannot show picture 2
  EXPECT_EQ(LastListPicture(), 1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            (dir_.path() / "p2.bmp").string() + " の読み込みに失敗しました");
  EXPECT_EQ(States().pause, k2);
  EXPECT_EQ(States().step, k2);
  EXPECT_EQ(States().play, k2);
  EXPECT_EQ(States().standby, k1);
  EXPECT_FALSE(timer_->running);
  core_.OnCommand(CommandId::kPause);
  core_.OnCommand(CommandId::kStepForward);
  EXPECT_FALSE(timer_->running);
  EXPECT_EQ(messages_.shown.size(), 1u);
  // The next signal gets the picture still on show, then the list moves past the failed one.
  EXPECT_EQ(Signal(3), (Response{3, 0, 0}));
  EXPECT_EQ(LastListPicture(), 1);
  EXPECT_EQ(Signal(4), (Response{4, 0, 0}));
  EXPECT_EQ(LastListPicture(), 3);
  EXPECT_EQ(messages_.shown.size(), 1u);
}

// The user drags the slider between two signals: the next signal gets the chosen picture, the
// one prepared ahead for the advance is not used, and serving goes on from there.
TEST_F(StandbyPlaybackTest, ASliderJumpBetweenSignalsIsServedNext) {
  Start(SourceType::kImageList, ListFile(10));
  Signal(1);
  Signal(2);
  EXPECT_EQ(LastListPicture(), 1);
  slider_.value = 7;
  core_.OnSliderMoved();
  Signal(3);
  EXPECT_EQ(LastListPicture(), 7);
  Signal(4);
  EXPECT_EQ(LastListPicture(), 8);
  EXPECT_EQ(slider_.value, 9);  // on the picture the next signal gets
}

// A picture prepared ahead and deleted before its advance: the advance meets the missing file
// and reports it exactly as it would have without preparing, and the picture on show is served.
TEST_F(StandbyPlaybackTest, APreparedPictureDeletedBeforeItsAdvanceIsReported) {
  Start(SourceType::kImageList, ListFile(4));
  EXPECT_EQ(Signal(1), (Response{1, 0, 0}));  // p0; p1 shown, p2 prepared
  fs::remove(dir_.path() / "p2.bmp");
  EXPECT_EQ(Signal(2), (Response{2, 0, 0}));  // p1; p2 cannot be read
  EXPECT_EQ(LastListPicture(), 1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text,
            (dir_.path() / "p2.bmp").string() + " の読み込みに失敗しました");
  EXPECT_EQ(Signal(3), (Response{3, 0, 0}));
  EXPECT_EQ(LastListPicture(), 1);
}

// A movie served with its input fixed stays on its frame and reads nothing ahead; once it
// moves again, what the next signal reaches is read ahead after each answer. The status names
// the frame the next signal gets.
TEST_F(StandbyPlaybackTest, AMovieWithItsInputFixedReadsNothingAhead) {
  Start(SourceType::kMovie, testing::TestMovie("h264.mp4").string());
  ASSERT_TRUE(movie_.opened());
  core_.OnCommand(CommandId::kInputFix);
  for (std::int32_t task = 1; task <= 3; ++task)
    EXPECT_EQ(Signal(task).status, 0);
  EXPECT_EQ(movie_.GetPosition(), 0);
  EXPECT_EQ(movie_.read_ahead_counts().started, 0);
  core_.OnCommand(CommandId::kInputFix);
  for (std::int32_t task = 4; task <= 6; ++task)
    EXPECT_EQ(Signal(task).status, 0);
  EXPECT_EQ(movie_.GetPosition(), 3);
  EXPECT_EQ(movie_.read_ahead_counts().started, 3);
  // Frame 2 was written from its read ahead; frame 1 had none (the input was fixed) and frame 3
  // is the next signal's.
  EXPECT_EQ(movie_.read_ahead_counts().samples_used, 1);
  const nlohmann::json status = nlohmann::json::parse(core_.DescribeServing());
  EXPECT_EQ(status["source"]["type"], "movie");
  EXPECT_EQ(status["position"]["current"], 3);
  EXPECT_EQ(status["position"]["last"], movie_.stop_position());
}

// A host's restart clears the panes the new source does not write.
TEST_F(StandbyPlaybackTest, ARestartOntoAListLeavesNoMoviePosition) {
  Start(SourceType::kMovie, testing::TestMovie("mpeg4.avi").string());
  Signal(1);
  ASSERT_EQ(Pane(3), "1/49");
  ASSERT_EQ(Restart(SourceType::kImageList, ListFile(4)), 0);
  EXPECT_EQ(Pane(2), "フレーム : 000/003");
  EXPECT_EQ(Pane(3), "");
}

TEST_F(StandbyPlaybackTest, AFailedRestartLeavesNoSizeOfTheSourceBefore) {
  Start(SourceType::kCamera, "0");
  ASSERT_EQ(Pane(2), "画面サイズ :  640 x  480");
  EXPECT_EQ(Restart(SourceType::kCamera, "5"), -1);
  EXPECT_EQ(Pane(2), "");
  EXPECT_EQ(Pane(3), "");
  ASSERT_EQ(Restart(SourceType::kMovie, testing::TestMovie("mpeg4.avi").string()), 0);
  ASSERT_EQ(Pane(2), "画面サイズ :  162 x  120");
  EXPECT_EQ(Restart(SourceType::kMovie, (dir_.path() / "missing.avi").string()), -1);
  EXPECT_EQ(Pane(2), "");
  EXPECT_EQ(Pane(3), "");
}

// A movie record: the video fitted above the slider, which lies 43 pixels above the bottom and is
// 25 high; the strip below stays for the text.
TEST_F(StandbyPlaybackTest, AMovieRecordLaysTheSliderUnderThePicture) {
  Start(SourceType::kImageList, ListFile(2));
  ASSERT_EQ(Restart(SourceType::kMovie, testing::TestMovie("mpeg4.avi").string()), 0);
  EXPECT_EQ(slider_.rect, (VideoRect{0, 500, 1000, 525}));
  EXPECT_EQ(slider_.maximum, 49);  // frame numbers: one slider step a frame
  EXPECT_EQ(slider_.step, 1);
  ASSERT_TRUE(data_play_.exists());
  // 162 x 120 at its own size, centred in the 1000 x 500 above the slider.
  EXPECT_EQ(data_play_.rect, (VideoRect{419, 190, 581, 310}));
  // A resize refits the video and the slider.
  surface_.client = {500, 343};
  core_.OnResized();
  EXPECT_EQ(slider_.rect, (VideoRect{0, 300, 500, 325}));
  EXPECT_EQ(data_play_.rect, (VideoRect{169, 90, 331, 210}));
}

// A host's record while the user plays a movie in data play: the movie goes, the list is served.
TEST_F(StandbyPlaybackTest, ARecordArrivingWhileAMoviePlaysInDataPlayIsServed) {
  core_.StartView();
  files_.answers.push_back(testing::TestMovie("mpeg4.avi").string());
  core_.OnCommand(CommandId::kOpenMovie);
  core_.OnCommand(CommandId::kPlay);
  ASSERT_EQ(movie_.graph_state(), GraphState::kRunning);
  context_->settings().wakeup_mode = WakeupMode::kNone;
  ASSERT_EQ(Restart(SourceType::kImageList, ListFile(3)), 0);
  EXPECT_FALSE(movie_.opened());
  EXPECT_FALSE(core_.state().movie_open);
  EXPECT_EQ(Pane(1), "映像入力待ち受けモード");
  EXPECT_EQ(Pane(3), "");
  EXPECT_EQ(slider_.maximum, 2);
  EXPECT_EQ(States().play, k2);
  EXPECT_EQ(States().standby, k1);
  EXPECT_EQ(Signal(1), (Response{1, 0, 0}));
  EXPECT_EQ(LastListPicture(), 0);
  EXPECT_EQ(Signal(2), (Response{2, 0, 0}));
  EXPECT_EQ(LastListPicture(), 1);
  EXPECT_EQ(movie_board_.writes.size(), 0u);
}

// A movie in stand-by moves only by the served signals, as the capture settings say. The
// position after each signal names the frame the next one receives (the movie has 50 frames).
struct MovieCase {
  const char* name;
  std::int32_t capture_mode;
  std::int32_t frame_step;
  std::int32_t loop_mode;
  std::vector<std::int64_t> positions;
  std::vector<std::int32_t> statuses;
};

void PrintTo(const MovieCase& c, std::ostream* os) {
  *os << c.name << " (CaptureMode " << c.capture_mode << ", FrameStep " << c.frame_step
      << ", loop_mode " << c.loop_mode << ")";
}

class MovieSequenceTest : public StandbyPlaybackTest,
                          public ::testing::WithParamInterface<MovieCase> {};

TEST_P(MovieSequenceTest, EachSignalMovesTheMovieAsTheCaptureSettingsSay) {
  const MovieCase& c = GetParam();
  context_->settings().capture_mode = c.capture_mode;
  context_->settings().frame_step = c.frame_step;
  Start(SourceType::kMovie, testing::TestMovie("mpeg4.avi").string(), WakeupMode::kHost,
        c.loop_mode);
  std::vector<std::int64_t> positions;
  std::vector<std::int32_t> statuses;
  for (std::size_t i = 0; i < c.positions.size(); ++i) {
    statuses.push_back(Signal(static_cast<std::int32_t>(i + 1)).status);
    positions.push_back(movie_.GetPosition());
  }
  EXPECT_EQ(positions, c.positions);
  EXPECT_EQ(statuses, c.statuses);
  EXPECT_EQ(movie_board_.writes.size(), c.positions.size());
  EXPECT_EQ(movie_.graph_state(), GraphState::kPaused);
  EXPECT_EQ(Pane(3), std::to_string(c.positions.back()) + "/49");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieSequenceTest,
    ::testing::Values(MovieCase{"CaptureOnlyStays", 2, 20, 0, {0, 0, 0}, {0, 0, 0}},
                      MovieCase{"StepStopAtEnd", 0, 20, 1, {20, 40, 49, 49, 49}, {0, 0, 0, 1, 1}},
                      MovieCase{"SeekStopAtEnd", 1, 20, 1, {20, 40, 49, 49, 49}, {0, 0, 0, 1, 1}},
                      MovieCase{"SeekLoops", 1, 20, 0, {20, 40, 49, 0, 20}, {0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<MovieCase>& p) { return std::string(p.param.name); });

// The board's write fails: its own error code is answered; without one the signal counts as
// served.
TEST_F(StandbyPlaybackTest, AFailedMovieWriteAnswersTheBoardsErrorOrZeroWithoutOne) {
  Start(SourceType::kMovie, testing::TestMovie("mpeg4.avi").string());
  movie_board_.result = -1;
  board_.last_error = 0;
  EXPECT_EQ(Signal(1), (Response{1, 0, 0}));
  board_.last_error = 0x20105;
  EXPECT_EQ(Signal(2), (Response{2, -1, 0x20105}));
  EXPECT_EQ(movie_.GetPosition(), 0);  // a failed write does not move the movie
  movie_board_.result = 0;
  board_.last_error = 0;
  EXPECT_EQ(Signal(3), (Response{3, 0, 0}));
  EXPECT_EQ(movie_.GetPosition(), 1);
}

}  // namespace
}  // namespace lumora
