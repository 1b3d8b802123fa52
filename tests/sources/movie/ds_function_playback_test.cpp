// Playing: decoding on the playback thread, presenting on the main thread's event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sources/movie/ds_function.h"
#include "support/movie_test_support.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using testing::FfmpegFrame;
using testing::RecordingBoard;
using testing::RecordingMessagePort;
using testing::TestMovie;
using testing::ToBottomUpBitmap;

// A video window that records what the source did with it.
class RecordingVideoWindow final : public VideoWindowPort {
 public:
  ClientArea OwnerClientArea() const override { return owner; }
  bool Attach(const VideoRect& rect) override {
    attached = true;
    placed.push_back(rect);
    return attach_result;
  }
  void Place(const VideoRect& rect) override { placed.push_back(rect); }
  void Present(std::shared_ptr<const DisplayImage> image) override {
    if (image)
      ++presented;
    last_image = std::move(image);
  }
  void Detach() override { attached = false; }

  ClientArea owner{1000, 543};
  bool attach_result = true;
  bool attached = false;
  std::vector<VideoRect> placed;
  int presented = 0;
  std::shared_ptr<const DisplayImage> last_image;
};

class PlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "ds_function_playback_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
      application_ = std::make_unique<QCoreApplication>(argc, argv);
  }  // Qt's own globals are gone by the time static objects are destroyed: the application
  // object must go first.
  static void TearDownTestSuite() { application_.reset(); }

  // Runs the event loop until `done` holds; false when it did not within a generous bound.
  static bool ProcessEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > 20'000)
        return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    return true;
  }

  void ExpectShowing(std::int64_t index) {
    ParamInfo param = ParamInfo::Initial();
    board_.writes.clear();
    ASSERT_EQ(source_.WriteFrameToBoard(1, param, CompressRange::kOff), 0);
    ASSERT_EQ(board_.writes.size(), 1u);
    const auto expected =
        ToBottomUpBitmap(FfmpegFrame(TestMovie("h264.mp4"), index, "bgr24"), 162, 120, 24);
    EXPECT_TRUE(board_.writes[0].bits == expected) << "frame " << index;
  }

  static inline std::unique_ptr<QCoreApplication> application_;
  RecordingMessagePort messages_;
  RecordingBoard board_;
  RecordingVideoWindow window_;  // outlives the source, which uses it until Release
  DSFunction source_{messages_, &board_};
};

TEST_F(PlaybackTest, RunPlaysOnItsOwnAndPauseHoldsTheFrame) {
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("h264.mp4"), {}), 0);
  ASSERT_EQ(source_.AttachVideoWindow(window_), 0);
  ASSERT_EQ(source_.Run(), 0);
  EXPECT_EQ(source_.graph_state(), GraphState::kRunning);
  ASSERT_TRUE(ProcessEventsUntil([&] { return source_.GetPosition() >= 10; }));
  ASSERT_EQ(source_.Pause(), 0);
  const std::int64_t held = source_.GetPosition();
  // Nothing moves while paused, even with events flowing.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(source_.GetPosition(), held);
  ExpectShowing(held);
  EXPECT_GE(window_.presented, 10);
  ASSERT_NE(window_.last_image, nullptr);
  EXPECT_EQ(window_.last_image->width, 162);

  // A step after pausing goes on from the frame that was held.
  ASSERT_EQ(source_.Step(1, 0), 0);
  ExpectShowing(held + 1);
  // Seeking needs the pause; a running movie refuses it.
  ASSERT_EQ(source_.Run(), 0);
  EXPECT_EQ(source_.SeekTo(2), -1);
  ASSERT_EQ(source_.Pause(), 0);
  EXPECT_EQ(source_.SeekTo(2), 0);
  ExpectShowing(2);
}

TEST_F(PlaybackTest, PlayingToTheEndStandsOnTheStopPosition) {
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("h264.mp4"), {}), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(40), 0);
  ASSERT_EQ(source_.Run(), 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return source_.GetPosition() == source_.stop_position(); }));
  ExpectShowing(49);
  EXPECT_EQ(source_.Step(1, 0), 1);
  EXPECT_EQ(source_.Rewind(), 0);
  ExpectShowing(0);
  source_.Release();
  EXPECT_FALSE(source_.opened());
}

TEST_F(PlaybackTest, ReleaseWhilePlayingEndsThePlaybackAndIgnoresLateDeliveries) {
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("with_audio.avi"), {}), 0);
  ASSERT_EQ(source_.AttachVideoWindow(window_), 0);
  ASSERT_EQ(source_.Run(), 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return source_.GetPosition() >= 3; }));
  source_.Release();
  EXPECT_FALSE(source_.opened());
  EXPECT_EQ(source_.GetPosition(), -1);
  const int presented = window_.presented;
  // Presentations already queued find nothing to show.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(window_.presented, presented);
  EXPECT_FALSE(window_.attached);
  // The source can be used again from the start.
  EXPECT_EQ(source_.Init(), 0);
  ASSERT_EQ(source_.OpenFile(TestMovie("mpeg1.mpg"), {}), 0);
  EXPECT_EQ(source_.current_frame(), 0);
}

TEST_F(PlaybackTest, TheVideoWindowIsPlacedByTheFit) {
  source_.Init();
  ASSERT_EQ(source_.AttachVideoWindow(window_), -1);  // no movie, no window
  ASSERT_EQ(source_.OpenFile(TestMovie("mpeg4.avi"), {}), 0);
  ASSERT_EQ(source_.AttachVideoWindow(window_), 0);
  EXPECT_TRUE(window_.attached);
  // 1000 x 543 less the 43-pixel strip: 162 x 120 fits at its own size, centred.
  ASSERT_EQ(window_.placed.size(), 1u);
  EXPECT_EQ(window_.placed[0], (VideoRect{419, 190, 581, 310}));
  EXPECT_EQ(source_.fit_mode(), FitMode::kNativeCentred);
  EXPECT_EQ(window_.presented, 1);

  source_.ResizeVideo({243, 143});  // 243 x 100 is wider than the video's aspect
  EXPECT_EQ(window_.placed.back(), (VideoRect{54, 0, 189, 100}));
  EXPECT_EQ(source_.fit_mode(), FitMode::kHeightLimited);
  source_.FillVideoWindow({320, 200});
  EXPECT_EQ(window_.placed.back(), (VideoRect{0, 0, 320, 200}));
  EXPECT_EQ(source_.FitToWindow({1000, 543}), (VideoRect{419, 190, 581, 310}));

  source_.Release();
  EXPECT_FALSE(window_.attached);
  EXPECT_EQ(window_.last_image, nullptr);
}

TEST_F(PlaybackTest, AWindowThatCannotBeShownFailsTheAttach) {
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("mpeg4.avi"), {}), 0);
  window_.attach_result = false;
  EXPECT_EQ(source_.AttachVideoWindow(window_), -1);
  source_.Release();
  EXPECT_EQ(window_.presented, 0);
}

// Between task signals the frame of the next step is read ahead on the playback thread: the
// steps, the board's frames and the window's pictures are those of the same steps taken without
// it, also when the next step is not the one prepared for, a jump comes between, or the steps
// reach the end of the movie.
TEST_F(PlaybackTest, AStepReadAheadShowsAndWritesWhatTheStepWouldWithoutIt) {
  RecordingVideoWindow plain_window;
  RecordingBoard plain_board;
  DSFunction plain{messages_, &plain_board};
  for (DSFunction* source : {&source_, &plain}) {
    source->Init();
    ASSERT_EQ(source->OpenFile(TestMovie("h264.mp4"), {}), 0);
    ASSERT_EQ(source->AttachVideoWindow(source == &plain ? plain_window : window_), 0);
    ASSERT_EQ(source->Pause(), 0);
  }
  struct Move {
    std::int32_t prepare_count, prepare_mode;  // the step prepared for
    std::int32_t count, mode;                  // the step taken (mode -1: a jump to `count`)
    std::int64_t expected;
    // The step shows the picture read ahead: it is the one prepared for, and its frame is not
    // one that the end check, still to come, may take away (frame 46 of this movie).
    bool read_ahead;
  };
  const Move moves[] = {
      {1, 0, 5, -1, 5, false},   {1, 0, 1, 0, 6, true},     {3, 0, 3, 0, 9, true},
      {15, 1, 15, 1, 24, true},  {1, 0, 12, -1, 12, false}, {2, 0, 1, 0, 13, false},
      {1, 0, 44, -1, 44, false}, {1, 0, 1, 0, 45, true},    {1, 0, 1, 0, 46, false},
      {1, 0, 1, 0, 47, true},    {1, 0, 1, 0, 48, true},    {1, 0, 1, 0, 49, true},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.expected);
    const std::int64_t used_before = source_.read_ahead_counts().images_used;
    source_.PrepareStep(move.prepare_count, move.prepare_mode);
    const int done =
        move.mode < 0 ? source_.SeekTo(move.count) : source_.Step(move.count, move.mode);
    const int plain_done =
        move.mode < 0 ? plain.SeekTo(move.count) : plain.Step(move.count, move.mode);
    EXPECT_EQ(done, plain_done);
    EXPECT_EQ(source_.GetPosition(), plain.GetPosition());
    EXPECT_EQ(source_.stop_position(), plain.stop_position());
    ExpectShowing(move.expected);
    ASSERT_NE(window_.last_image, nullptr);
    ASSERT_NE(plain_window.last_image, nullptr);
    EXPECT_TRUE(window_.last_image->pixels == plain_window.last_image->pixels);
    EXPECT_EQ(source_.read_ahead_counts().images_used - used_before, move.read_ahead ? 1 : 0);
  }
  EXPECT_EQ(plain.read_ahead_counts().started, 0);
  // At the end: nothing to read ahead, and the step reports the end.
  source_.PrepareStep(1, 0);
  EXPECT_EQ(source_.Step(1, 0), 1);
  EXPECT_EQ(plain.Step(1, 0), 1);
  plain.Release();
}

// A read ahead that takes longer than the source waits for its playback thread (here: any
// time at all) is still one frame's decoding: the step waits for it and succeeds, with the
// frame it would reach without it.
TEST_F(PlaybackTest, AStepNeverFailsForTheTimeItsReadAheadTakes) {
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("h264.mp4"), {}), 0);
  ASSERT_EQ(source_.AttachVideoWindow(window_), 0);
  ASSERT_EQ(source_.Pause(), 0);
  source_.set_wait_bound(std::chrono::milliseconds(0));
  for (std::int64_t frame = 3; frame <= 30; frame += 3) {
    SCOPED_TRACE(frame);
    source_.PrepareStep(3, 0);
    ASSERT_EQ(source_.Step(3, 0), 0);
    EXPECT_EQ(source_.GetPosition(), frame);
    ExpectShowing(frame);
  }
  EXPECT_GT(source_.read_ahead_counts().started, 0);
}

TEST_F(PlaybackTest, ReleaseEndsAReadAheadInFlight) {
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("h264.mp4"), {}), 0);
  ASSERT_EQ(source_.Pause(), 0);
  source_.PrepareStep(7, 0);
  source_.Release();
  EXPECT_FALSE(source_.opened());
  source_.Init();
  ASSERT_EQ(source_.OpenFile(TestMovie("h264.mp4"), {}), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.Step(7, 0), 0);
  ExpectShowing(7);
}

}  // namespace
}  // namespace lumora
