/*
 * Tests opening, seeking, stepping, saving and error reporting of DSFunction on real movie files,
 * without a video window or an event loop. The fixture opens a movie, has the source write its
 * current frame to a recording board, and compares those bytes with the same frame decoded by
 * FFmpeg. Messages to the user go to a recording port, so tests can also check that nothing was
 * shown. A source must be initialized before it opens a movie, paused before it seeks, and
 * released before it opens another.
 */
#include "sources/movie/ds_function.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/system_error.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/common/compress_range.h"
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

// This width makes row padding matter: 162 * 3 = 486 bytes are padded to 488 in RGB24, while YUY2
// rows of 324 bytes need none.
constexpr std::int32_t kWidth = 162;
constexpr std::int32_t kHeight = 120;

// The movies of every container the tests generate; each has 50 frames at 25 fps.
const char* const kMovies[] = {"mpeg4.avi", "wmv2.wmv", "mpeg1.mpg", "h264.mp4", "with_audio.avi"};

class MovieTest : public ::testing::Test {
 protected:
  // Remembers the path so that Expected decodes the same movie. It doesn't release the source: a
  // test that opens a second movie must call Release first, or OpenFile leaves the first one open.
  int Open(const std::string& name, DSFunction::OpenOptions options = {}) {
    movie_ = TestMovie(name);
    source_.Init();
    return source_.OpenFile(movie_, options);
  }

  // The frame on show, as the board receives it.
  RecordingBoard::Write WriteCurrent(CompressRange compress = CompressRange::kOff) {
    ParamInfo param = ParamInfo::Initial();
    param.sx = 8;
    param.sy = 16;
    param.xlng = kWidth;
    param.ylng = kHeight;
    // Earlier writes are dropped so that the single record left belongs to this call. Any other
    // count returns an empty record, which then fails the caller's comparison.
    board_.writes.clear();
    EXPECT_EQ(source_.WriteFrameToBoard(7, param, compress), 0);
    if (board_.writes.size() != 1)
      return {};
    return board_.writes.front();
  }

  // The pixel format and the bit count must agree: bgr24 goes with 24, yuyv422 with 16.
  std::vector<std::uint8_t> Expected(std::int64_t index, const std::string& pixel_format = "bgr24",
                                     int bits = 24) {
    return ToBottomUpBitmap(FfmpegFrame(movie_, index, pixel_format), kWidth, kHeight, bits);
  }

  void ExpectShowing(std::int64_t index) {
    EXPECT_EQ(source_.current_frame(), index);
    const std::vector<std::uint8_t> expected = Expected(index);
    // Stops here if FFmpeg delivered nothing, so that an empty expectation can't match an empty
    // write.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(WriteCurrent().bits == expected) << movie_ << " frame " << index;
  }

  RecordingMessagePort messages_;
  RecordingBoard board_;
  // Built from the port and the board, so it is declared after them and destroyed before them.
  DSFunction source_{messages_, &board_};
  std::filesystem::path movie_;
};

TEST_F(MovieTest, OpensEveryContainerWithFramePositions) {
  for (const char* name : kMovies) {
    SCOPED_TRACE(name);
    source_.Release();
    ASSERT_EQ(Open(name), 0);
    EXPECT_TRUE(source_.opened());
    EXPECT_EQ(source_.grab_method(), 1);
    EXPECT_EQ(source_.video_width(), kWidth);
    EXPECT_EQ(source_.video_height(), kHeight);
    EXPECT_DOUBLE_EQ(source_.fps(), 25.0);
    EXPECT_EQ(source_.frame_format(), 1);
    // Positions count from 0, so the stop position is the last frame's index, 49 for 50 frames,
    // and not the frame count.
    EXPECT_EQ(source_.stop_position(), FfmpegFrameCount(movie_) - 1);
    EXPECT_EQ(source_.start_position(), 0);
    EXPECT_EQ(source_.GetPosition(), 0);
    EXPECT_EQ(source_.video_info().width, kWidth);
    EXPECT_EQ(source_.video_info().bit_count, 24);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieTest, SeekToShowsExactlyTheFrameFfmpegSelects) {
  for (const char* name : kMovies) {
    SCOPED_TRACE(name);
    source_.Release();
    ASSERT_EQ(Open(name), 0);
    ASSERT_EQ(source_.Pause(), 0);
    // Forward, across keyframes, to the end and backwards again.
    for (std::int64_t index : {0, 7, 23, 49, 12, 1}) {
      ASSERT_EQ(source_.SeekTo(index), 0) << index;
      EXPECT_EQ(source_.GetPosition(), index);
      ExpectShowing(index);
    }
  }
}

// Mode 0 steps by frames. Mode 1 steps by the movie's position units, which are frames here, so 15
// from frame 9 gives 24; the media time test below shows the other case.
TEST_F(MovieTest, StepByKFromNGivesFrameNPlusK) {
  for (const char* name : kMovies) {
    SCOPED_TRACE(name);
    source_.Release();
    ASSERT_EQ(Open(name), 0);
    ASSERT_EQ(source_.Pause(), 0);
    ASSERT_EQ(source_.SeekTo(5), 0);
    ASSERT_EQ(source_.Step(1, 0), 0);
    ExpectShowing(6);
    ASSERT_EQ(source_.Step(3, 0), 0);
    ExpectShowing(9);
    ASSERT_EQ(source_.Step(15, 1), 0);
    EXPECT_EQ(source_.GetPosition(), 24);
    ExpectShowing(24);
  }
}

TEST_F(MovieTest, TheLastFrameIsShownBeforeStepReportsTheEnd) {
  ASSERT_EQ(Open("mpeg4.avi"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(47), 0);
  EXPECT_EQ(source_.Step(1, 0), 0);
  EXPECT_EQ(source_.Step(1, 0), 0);
  EXPECT_EQ(source_.GetPosition(), source_.stop_position());
  ExpectShowing(49);                 // the stand-by service serves this frame ...
  EXPECT_EQ(source_.Step(1, 0), 1);  // ... and only then learns that the movie ended
  EXPECT_EQ(source_.Step(1, 1), 1);
  EXPECT_EQ(source_.GetPosition(), 49);
  EXPECT_EQ(source_.Rewind(), 0);
  ExpectShowing(0);
}

// A step that can move at least one frame succeeds even when cut short: 45 + 10 stops at 49 and
// returns 0. Only the next step, which has nowhere to go, returns 1.
TEST_F(MovieTest, StepsPastTheEndStopOnTheLastFrame) {
  ASSERT_EQ(Open("h264.mp4"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(45), 0);
  EXPECT_EQ(source_.Step(10, 0), 0);
  EXPECT_EQ(source_.GetPosition(), 49);
  EXPECT_EQ(source_.Step(10, 0), 1);
}

// SeekTo past the end stands on the last frame, in either position format.
TEST_F(MovieTest, SeekToPastTheEndStandsOnTheLastFrame) {
  ASSERT_EQ(Open("mpeg4.avi"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(source_.stop_position() + 1000), 0);
  EXPECT_EQ(source_.GetPosition(), source_.stop_position());
  ExpectShowing(49);
  EXPECT_EQ(source_.Step(1, 0), 1);
  source_.Release();
  ASSERT_EQ(Open("mpeg4.avi", {kSubtypeRgb24, PositionUnits::kMediaTime}), 0);
  ASSERT_EQ(source_.Pause(), 0);
  // Media time counts units of 100 ns, 10,000,000 to the second. An hour is 36,000,000,000 of
  // them, more than 32 bits hold, hence the LL.
  ASSERT_EQ(source_.SeekTo(3'600 * 10'000'000LL), 0);  // an hour into a two-second movie
  EXPECT_EQ(source_.GetPosition(), source_.stop_position());
  ExpectShowing(49);
}

TEST_F(MovieTest, MediaTimePositionsStepByThreeTenthsOfASecond) {
  ASSERT_EQ(Open("mpeg4.avi", {kSubtypeRgb24, PositionUnits::kMediaTime}), 0);
  EXPECT_EQ(source_.frame_format(), 0);
  // At 25 fps a frame lasts 40 ms, or 400,000 units, so the stop position is 19,600,000.
  EXPECT_EQ(source_.stop_position(), 49 * 400'000);  // the last frame starts at 1.96 s
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.Step(2, 1), 0);
  // Each count in mode 1 is 3,000,000 units, so two of them reach 6,000,000; divided by 400,000
  // that is frame 15.
  EXPECT_EQ(source_.GetPosition(), 6'000'000);
  ExpectShowing(15);  // 0.6 s at 25 fps
  // A frame step still moves by frames.
  ASSERT_EQ(source_.Step(2, 0), 0);
  EXPECT_EQ(source_.GetPosition(), 17 * 400'000);
  // 1,000,000 / 400,000 = 2.5, and a time within a frame shows that frame rather than the nearest
  // start.
  ASSERT_EQ(source_.SeekTo(1'000'000), 0);  // 0.1 s: inside frame 2
  ExpectShowing(2);
  // A hundred counts would be 30 s; the step is cut to the last frame and still returns 0, as with
  // frame positions.
  ASSERT_EQ(source_.Step(100, 1), 0);
  EXPECT_EQ(source_.GetPosition(), source_.stop_position());
  EXPECT_EQ(source_.Step(1, 1), 1);
}

TEST_F(MovieTest, Yuy2SamplesAreBottomUpYuyvWithTheirOwnCompressionCode) {
  ASSERT_EQ(Open("mpeg4.avi", {kSubtypeYuy2, PositionUnits::kFramesWhenAvailable}), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(13), 0);
  const RecordingBoard::Write write = WriteCurrent();
  EXPECT_EQ(write.header.bit_count, 16);
  EXPECT_EQ(write.header.compression, kFourCcYuy2);
  EXPECT_EQ(write.header.size_image, static_cast<std::uint32_t>(kWidth * 2 * kHeight));
  const std::vector<std::uint8_t> expected = Expected(13, "yuyv422", 16);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(write.bits == expected);

  std::vector<std::uint8_t> expanded = expected;
  ExpandCompressedRange(expanded);
  // If expansion left this frame unchanged, the check below would pass without proving that the
  // source applies it.
  ASSERT_NE(expanded, expected);
  EXPECT_TRUE(WriteCurrent(CompressRange::kOn).bits == expanded);
}

// The range setting acts on YUY2 samples only; an RGB24 frame must reach the board byte for byte
// the same with it on or off.
TEST_F(MovieTest, CompressRangeLeavesRgb24Alone) {
  ASSERT_EQ(Open("mpeg4.avi"), 0);
  const std::vector<std::uint8_t> plain = WriteCurrent(CompressRange::kOff).bits;
  EXPECT_EQ(WriteCurrent(CompressRange::kOn).bits, plain);
  EXPECT_EQ(plain, Expected(0));
}

TEST_F(MovieTest, WritesIntoTheRectangleOfTheParameterRecord) {
  ASSERT_EQ(Open("wmv2.wmv"), 0);
  const RecordingBoard::Write write = WriteCurrent();
  EXPECT_EQ(write.image_id, 7);
  EXPECT_EQ(write.rect, (std::vector<std::int32_t>{8, 16, kWidth, kHeight}));
  EXPECT_EQ(write.header.width, kWidth);
  EXPECT_EQ(write.header.height, kHeight);
  EXPECT_EQ(write.header.compression, kCompressionRgb);
  // The size counts the padded rows: 488 * 120 = 58,560 bytes.
  EXPECT_EQ(write.header.size_image, 488u * kHeight);
  // The board's own failure comes back as the result.
  board_.result = 42;
  EXPECT_EQ(source_.WriteFrameToBoard(7, ParamInfo::Initial(), CompressRange::kOff), 42);
}

TEST_F(MovieTest, SavedCaptureFileIsHeaderInfoAndSample) {
  for (const int subtype : {kSubtypeRgb24, kSubtypeYuy2}) {
    source_.Release();
    ASSERT_EQ(Open("mpeg1.mpg", {subtype, PositionUnits::kFramesWhenAvailable}), 0);
    const std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) / "movie_capture.bmp";
    // The path is the same for both subtypes, so a file left by the previous pass or an earlier
    // run must not stand in for this one.
    std::filesystem::remove(path);
    ASSERT_EQ(source_.SaveFrame(path), 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // The board write and the saved file both take the frame on show, and nothing moves in
    // between, so their samples must be equal.
    const std::vector<std::uint8_t> sample = WriteCurrent().bits;
    ASSERT_EQ(file.size(), sample.size() + 54);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const std::uint32_t size_field = file[2] | file[3] << 8 | file[4] << 16 | file[5] << 24;
    EXPECT_EQ(size_field, sample.size() + 54);
    EXPECT_EQ(file[10], 54);
    // The info header fills bytes 14 to 53 and the sample starts at 54, for YUY2 as well as RGB24.
    const BitmapInfoHeader::Bytes info = source_.video_info().ToBytes();
    EXPECT_TRUE(std::equal(info.begin(), info.end(), file.begin() + 14));
    EXPECT_TRUE(std::equal(sample.begin(), sample.end(), file.begin() + 54));
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieTest, CaptureFileThatCannotBeCreatedShowsTheSystemReason) {
  ASSERT_EQ(Open("mpeg4.avi"), 0);
  // The missing folder makes the system report ENOENT, and its text is what the user sees.
  EXPECT_EQ(source_.SaveFrame("/nonexistent-directory/capture.bmp"), -1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].caption, "Lumora2 Error");
  EXPECT_EQ(messages_.shown[0].text, SystemErrorText(ENOENT));
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kWarning);
}

struct FailingOpen {
  const char* file;
  const char* caption;  // "" = the tool's own text, string_id::kCannotPlayFile
};

// A file that exists but can't be played gets the tool's own text; a missing one gets the system's
// reason. Both make OpenFile return 1, leave the source closed and show exactly one box.
TEST_F(MovieTest, FilesThatCannotBePlayedAreReportedOnce) {
  const FailingOpen cases[] = {
      {"not_a_movie.avi", ""},
      {"audio_only.wav", ""},
      {"truncated.mp4", ""},
      {"missing.avi", "Lumora2 Error"},
  };
  for (const FailingOpen& c : cases) {
    SCOPED_TRACE(c.file);
    // Cleared for each case, since the check below expects a single message.
    messages_.shown.clear();
    source_.Release();
    EXPECT_EQ(Open(c.file), 1);
    EXPECT_FALSE(source_.opened());
    ASSERT_EQ(messages_.shown.size(), 1u);
    const MessageBox& box = messages_.shown[0];
    EXPECT_EQ(box.icon, MessageIcon::kWarning);
    if (std::string(c.caption).empty()) {
      EXPECT_EQ(box.caption, "Lumora2");
      EXPECT_EQ(box.text, LoadString(string_id::kCannotPlayFile));
    } else {
      EXPECT_EQ(box.caption, c.caption);
      EXPECT_EQ(box.text, SystemErrorText(ENOENT));
    }
  }
}

TEST_F(MovieTest, ATruncatedMovieEndsAtItsLastDecodableFrame) {
  ASSERT_EQ(Open("truncated.avi"), 0);
  // The stop position must match what FFmpeg can decode from the shortened file, so stepping runs
  // out exactly there.
  EXPECT_EQ(source_.stop_position(), FfmpegFrameCount(movie_) - 1);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(10), 0);
  ExpectShowing(10);
  std::int32_t steps = 0;
  // The loop ends on any nonzero result, so the two checks after it make sure it stopped at the
  // end: from frame 10, each successful step moves one frame, and the last frame still counts as a
  // success.
  while (source_.Step(1, 0) == 0)
    ++steps;
  EXPECT_EQ(source_.GetPosition(), source_.stop_position());
  EXPECT_EQ(steps, source_.stop_position() - 10);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MovieTest, AnUnknownSubtypeIsRefused) {
  // An unsupported subtype returns -1 with an error icon, unlike the 1 and the warning for a file
  // that can't be played.
  EXPECT_EQ(Open("mpeg4.avi", {5, PositionUnits::kFramesWhenAvailable}), -1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, LoadString(string_id::kVideoInterfaceError));
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kError);
  EXPECT_FALSE(source_.opened());
}

// Walks through the source's states in order. Without an open movie, running, pausing and
// positioning return -1, while writing or saving a frame returns 0 and does nothing. OpenFile
// before Init also returns 0, so opened() is what tells whether a movie is there.
TEST_F(MovieTest, LifecycleResultsBeforeAndAfterOpening) {
  EXPECT_EQ(source_.OpenFile(TestMovie("mpeg4.avi"), {}), 0);  // not initialized: nothing
  EXPECT_FALSE(source_.opened());
  EXPECT_EQ(source_.Init(), 0);
  // A repeated Init is not an error; the 1 only says that it was already done.
  EXPECT_EQ(source_.Init(), 1);
  EXPECT_EQ(source_.Run(), -1);
  EXPECT_EQ(source_.Pause(), -1);
  EXPECT_EQ(source_.GetPosition(), -1);
  EXPECT_EQ(source_.Step(1, 0), -1);
  EXPECT_EQ(source_.SeekTo(0), -1);
  EXPECT_EQ(source_.Rewind(), -1);
  EXPECT_EQ(source_.WriteFrameToBoard(1, ParamInfo::Initial(), CompressRange::kOff), 0);
  EXPECT_EQ(source_.SaveFrame(std::filesystem::path(::testing::TempDir()) / "never.bmp"), 0);
  EXPECT_TRUE(board_.writes.empty());

  ASSERT_EQ(source_.OpenFile(TestMovie("mpeg4.avi"), {}), 0);
  EXPECT_EQ(source_.OpenFile(TestMovie("wmv2.wmv"), {}), 0);  // already open: unchanged
  EXPECT_EQ(source_.video_info().width, kWidth);
  // A stopped graph is not paused: seeking needs the pause first.
  EXPECT_EQ(source_.SeekTo(3), -1);
  EXPECT_EQ(source_.Pause(), 0);
  EXPECT_EQ(source_.SeekTo(3), 0);
  source_.Release();
  // Release undoes Init as well as the opening, so Init must come before the next OpenFile.
  EXPECT_FALSE(source_.initialized());
  EXPECT_FALSE(source_.opened());
  EXPECT_EQ(source_.grab_method(), 0);
  EXPECT_TRUE(messages_.shown.empty());
}

// Stop goes back to the start, unlike Pause, which holds the frame. The stop position stays 49,
// and the frame on show can still be written while stopped.
TEST_F(MovieTest, TheGraphStopStandsOnTheStartPosition) {
  ASSERT_EQ(Open("h264.mp4"), 0);
  ASSERT_EQ(source_.Pause(), 0);
  ASSERT_EQ(source_.SeekTo(30), 0);
  ASSERT_EQ(source_.Stop(), 0);
  EXPECT_EQ(source_.graph_state(), GraphState::kStopped);
  EXPECT_EQ(source_.GetPosition(), source_.start_position());
  EXPECT_EQ(source_.stop_position(), 49);
  ExpectShowing(0);
}

}  // namespace
}  // namespace lumora
