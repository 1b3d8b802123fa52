// The end of a movie, found lazily: open does not decode it, and a damaged end that does not
// decode is found when it is first reached, with the frame count, last frame and step and seek
// results an end checked at open gave.
//
// damaged_end.avi indexes 29 frames; the data of the last is cut after 4 bytes and does not
// decode, so the movie ends at frame 27 (28 frames, as `ffprobe -count_frames` counts them).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/movie/ds_function.h"
#include "sources/movie/movie_decoder.h"
#include "support/movie_test_support.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using testing::FfmpegFrame;
using testing::FfmpegFrameCount;
using testing::RecordingBoard;
using testing::RecordingMessagePort;
using testing::TestMovie;
using testing::ToBottomUpBitmap;

constexpr std::int64_t kIndexedFrames = 29;
constexpr std::int64_t kLastFrame = 27;  // the last one that decodes

class MovieEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "movie_end_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
      application_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  static void TearDownTestSuite() { application_.reset(); }

  int Open(const std::string& name, DSFunction::OpenOptions options = {}) {
    source_.Release();
    movie_ = TestMovie(name);
    source_.Init();
    return source_.OpenFile(movie_, options);
  }

  void ExpectShowing(std::int64_t index) {
    EXPECT_EQ(source_.current_frame(), index);
    board_.writes.clear();
    ASSERT_EQ(source_.WriteFrameToBoard(1, ParamInfo::Initial(), CompressRange::kOff), 0);
    ASSERT_EQ(board_.writes.size(), 1u);
    const std::vector<std::uint8_t> expected =
        ToBottomUpBitmap(FfmpegFrame(movie_, index, "bgr24"), 162, 120, 24);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(board_.writes[0].bits == expected) << movie_ << " frame " << index;
  }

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

  static inline std::unique_ptr<QCoreApplication> application_;
  RecordingMessagePort messages_;
  RecordingBoard board_;
  DSFunction source_{messages_, &board_};
  std::filesystem::path movie_;
};

TEST_F(MovieEndTest, TheTestMovieHasADamagedEnd) {
  EXPECT_EQ(FfmpegFrameCount(TestMovie("damaged_end.avi")), kLastFrame + 1);
}

TEST_F(MovieEndTest, OpenLeavesTheEndUncheckedAndTheCheckEndsWhereOpenUsedToEnd) {
  MovieDecoder decoder;
  ASSERT_TRUE(decoder.Open(TestMovie("damaged_end.avi"), nullptr));
  EXPECT_FALSE(decoder.end_checked());
  EXPECT_EQ(decoder.frame_count(), kIndexedFrames);
  EXPECT_TRUE(decoder.EndUncertainAt(kIndexedFrames - 4));
  EXPECT_FALSE(decoder.EndUncertainAt(kIndexedFrames - 5));
  // Reading the last indexed frame finds the damaged end.
  EXPECT_EQ(decoder.ReadFrame(kIndexedFrames - 1), nullptr);
  EXPECT_TRUE(decoder.end_checked());
  EXPECT_EQ(decoder.frame_count(), kLastFrame + 1);
  const MovieFramePtr last = decoder.ReadFrame(kLastFrame);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->index, kLastFrame);
  EXPECT_FALSE(decoder.EndUncertainAt(kLastFrame));
}

TEST_F(MovieEndTest, AnIntactEndIsCheckedByReadingItsLastFrame) {
  MovieDecoder decoder;
  ASSERT_TRUE(decoder.Open(TestMovie("h264.mp4"), nullptr));
  EXPECT_FALSE(decoder.end_checked());
  ASSERT_NE(decoder.ReadFrame(20), nullptr);
  EXPECT_FALSE(decoder.end_checked());
  ASSERT_NE(decoder.ReadFrame(49), nullptr);
  EXPECT_TRUE(decoder.end_checked());
  EXPECT_EQ(decoder.frame_count(), 50);
}

TEST_F(MovieEndTest, SettlingTheEndGivesTheStopPositionOfACheckAtOpen) {
  ASSERT_EQ(Open("damaged_end.avi"), 0);
  EXPECT_EQ(source_.stop_position(), kIndexedFrames - 1);  // not decoded yet
  EXPECT_EQ(source_.SettleEnd(), 0);
  EXPECT_EQ(source_.stop_position(), kLastFrame);
  EXPECT_EQ(source_.GetPosition(), 0);
  ExpectShowing(0);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieEndTest, StepsThroughADamagedEndStopOnItsLastDecodableFrame) {
  ASSERT_EQ(Open("damaged_end.avi"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(10), 0);
  ExpectShowing(10);
  std::int32_t steps = 0;
  while (source_.Step(1, 0) == 0)
    ++steps;
  EXPECT_EQ(steps, kLastFrame - 10);
  EXPECT_EQ(source_.GetPosition(), kLastFrame);
  EXPECT_EQ(source_.stop_position(), kLastFrame);
  ExpectShowing(kLastFrame);
  EXPECT_EQ(source_.Step(1, 0), 1);
  EXPECT_EQ(source_.Rewind(), 0);
  ExpectShowing(0);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieEndTest, ASeekOrStepToTheEndRightAfterOpenShowsTheLastDecodableFrame) {
  ASSERT_EQ(Open("damaged_end.avi"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(source_.stop_position()), 0);
  EXPECT_EQ(source_.GetPosition(), kLastFrame);
  EXPECT_EQ(source_.stop_position(), kLastFrame);
  ExpectShowing(kLastFrame);

  ASSERT_EQ(Open("damaged_end.avi"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(1'000), 0);
  ExpectShowing(kLastFrame);

  ASSERT_EQ(Open("damaged_end.avi"), 0);
  ASSERT_EQ(source_.Step(100, 0), 0);
  EXPECT_EQ(source_.GetPosition(), kLastFrame);
  ExpectShowing(kLastFrame);
  EXPECT_EQ(source_.Step(1, 0), 1);

  // Straight onto the last decodable frame, then on: the step answers the end.
  ASSERT_EQ(Open("damaged_end.avi"), 0);
  ASSERT_EQ(source_.Step(kLastFrame, 0), 0);
  ExpectShowing(kLastFrame);
  EXPECT_EQ(source_.Step(1, 0), 1);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieEndTest, MediaTimePositionsClampToTheDecodableEnd) {
  ASSERT_EQ(Open("damaged_end.avi", {kSubtypeRgb24, PositionUnits::kMediaTime}), 0);
  ASSERT_EQ(source_.Pause(), 0);
  // 1.11 s lies between the last decodable frame (1.08 s) and the damaged one (1.12 s): a
  // check at open clamped it to the stop position, and so does the lazy one.
  ASSERT_EQ(source_.SeekTo(11'100'000), 0);
  EXPECT_EQ(source_.stop_position(), kLastFrame * 400'000);
  EXPECT_EQ(source_.GetPosition(), source_.stop_position());
  ExpectShowing(kLastFrame);
  EXPECT_EQ(source_.Step(1, 1), 1);

  ASSERT_EQ(Open("damaged_end.avi", {kSubtypeRgb24, PositionUnits::kMediaTime}), 0);
  ASSERT_EQ(source_.Step(100, 1), 0);
  EXPECT_EQ(source_.GetPosition(), kLastFrame * 400'000);
  ExpectShowing(kLastFrame);
}

TEST_F(MovieEndTest, PlayingIntoADamagedEndStandsOnItsLastDecodableFrame) {
  ASSERT_EQ(Open("damaged_end.avi"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(15), 0);
  ASSERT_EQ(source_.Run(), 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return source_.GetPosition() == source_.stop_position(); }));
  EXPECT_EQ(source_.stop_position(), kLastFrame);
  ExpectShowing(kLastFrame);
  EXPECT_EQ(source_.Step(1, 0), 1);
  EXPECT_EQ(source_.Pause(), 0);
  EXPECT_EQ(source_.Step(1, 0), 1);
  ExpectShowing(kLastFrame);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieEndTest, StepsOntoTheLastFramesOfAnIntactEndKeepWhatTheCheckDecoded) {
  ASSERT_EQ(Open("h264.mp4"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(40), 0);
  for (std::int64_t index = 41; index <= 49; ++index) {
    ASSERT_EQ(source_.Step(1, 0), 0) << index;
    ExpectShowing(index);
  }
  EXPECT_EQ(source_.stop_position(), 49);
  EXPECT_EQ(source_.Step(1, 0), 1);
  // Back from the end and on again.
  ASSERT_EQ(source_.SeekTo(46), 0);
  ExpectShowing(46);
  ASSERT_EQ(source_.Step(2, 0), 0);
  ExpectShowing(48);
}

}  // namespace
}  // namespace lumora
