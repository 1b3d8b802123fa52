// The stand-by service against fake ports: how each source starts, how each signal is answered
// and how the list moves on. The end-to-end tests run the same against the real board.

#include "serving/standby_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "core/text_convert.h"
#include "serving/list_frame_writer.h"
#include "support/temp_dir.h"
#include "support/test_run_context.h"
#include "view/view_assembly.h"
#include "view_fakes.h"

namespace lumora {
namespace {

using testing::EventLog;
using Response = testing::FakeBoardLink::Response;

// Shows picture `list_index` as a 1 x 1 grey frame whose one pixel is the index, so that a
// write tells which picture it carried; hands on each picture it was asked to prepare ahead.
class IndexShowingPlayback final : public PlaybackEngine {
 public:
  IndexShowingPlayback(ServedState& state, std::function<void(int)> prepared)
      : state_(state), prepared_(std::move(prepared)) {}
  bool Play() override { return false; }
  bool Pause() override { return false; }
  bool Stop() override { return false; }
  bool StepForward() override { return false; }
  bool StepBack() override { return false; }
  void SliderMoved() override {}
  int StartListPlayback() override { return 0; }
  void StopListPlayback() override {}
  int ShowListFrame() override {
    if (state_.list_index >= state_.list.count)
      return 0;
    auto frame = FrameBitmap::Create(1, 1, 8);
    frame->pixels[0] = static_cast<std::uint8_t>(state_.list_index);
    state_.frame_bitmap = std::make_shared<const FrameBitmap>(std::move(*frame));
    state_.frame_index = state_.list_index;
    state_.list_shown = true;
    return 0;
  }
  void PrepareListFrame(std::int32_t index) override { prepared_(index); }

 private:
  ServedState& state_;
  std::function<void(int)> prepared_;
};

class StandbyServerTest : public ::testing::Test, protected testing::ViewPortFakes {
 protected:
  StandbyServerTest() { ::setenv("LUMORA2_VIRTUAL_CAMERAS", "2", 1); }
  ~StandbyServerTest() override { ::unsetenv("LUMORA2_VIRTUAL_CAMERAS"); }

  // Starts the view in host stand-by on `type` named `name`.
  ViewCore& Start(SourceType type, const std::string& name, std::int32_t loop_mode = 0) {
    context_->ReplaceRecord(testing::StandbyRecord(context_->record(), type, name, loop_mode));
    context_->settings().wakeup_mode = WakeupMode::kHost;
    ViewSeamMakers makers;
    makers.playback = [this](const ViewShared& shared) {
      return std::make_unique<IndexShowingPlayback>(shared.state, [this](int index) {
        prepared_.push_back(index);
        answers_before_prepare_.push_back(static_cast<int>(board_.responses.size()));
      });
    };
    makers.standby = [this](const ServingParts& parts) {
      return std::make_unique<StandbyServer>(parts, &board_);
    };
    view_ =
        std::make_unique<ViewAssembly>(*context_, MediaSources{movie_, camera_}, ports_, makers);
    view_->core().StartView();
    return view_->core();
  }
  // A folder of `count` picture files (the fake playback never reads them).
  std::string PictureFolder(int count) {
    for (int i = 0; i < count; ++i)
      std::ofstream(folder_.path() / ("p" + std::to_string(100 + i) + ".bmp")) << "x";
    return folder_.path().string();
  }
  void Signal(std::int32_t task_id, std::int32_t image_id, std::int32_t request = 0,
              TaskSignalKind kind = TaskSignalKind::kArrived) {
    TaskSignalEvent event;
    event.kind = kind;
    event.record.task_id = task_id;
    event.record.image_id = image_id;
    event.record.request = request;
    view_->standby().ServeTaskSignal(event);
  }
  // The picture each write carried.
  std::vector<int> WrittenPictures() const {
    std::vector<int> pictures;
    for (const auto& write : board_.writes)
      pictures.push_back(write.rows.at(0));
    return pictures;
  }
  std::vector<std::int32_t> Statuses() const {
    std::vector<std::int32_t> statuses;
    for (const Response& response : board_.responses)
      statuses.push_back(response.status);
    return statuses;
  }

  testing::TestRunContext context_;
  testing::TempDir folder_{"lumora2-standby"};
  DSFunction movie_{messages_, nullptr};
  DSFunctionCam camera_{messages_};
  std::unique_ptr<ViewAssembly> view_;
  std::vector<int> prepared_;                // the pictures asked to be prepared, in order
  std::vector<int> answers_before_prepare_;  // for each of them, the answers sent before it
};

struct ListCase {
  const char* name;
  std::int32_t frame_step;
  std::int32_t capture_mode;
  std::int32_t loop_mode;
  bool input_fixed;
  std::vector<int> pictures;
  std::vector<std::int32_t> statuses;
  // Prepared ahead, by the start and then after each advance: always the picture the next
  // advance reaches, nothing when no advance follows.
  std::vector<int> prepared;
};

class ListSequenceTest : public StandbyServerTest,
                         public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListSequenceTest, TenPicturesServedInOrder) {
  const ListCase& c = GetParam();
  context_->settings().frame_step = c.frame_step;
  context_->settings().capture_mode = c.capture_mode;
  Start(SourceType::kFolder, PictureFolder(10), c.loop_mode);
  if (c.input_fixed)
    context_->command_states().input_fix = CommandState::kEnabledChecked;
  for (std::size_t i = 0; i < c.pictures.size(); ++i)
    Signal(static_cast<std::int32_t>(i + 1), 4);
  EXPECT_EQ(WrittenPictures(), c.pictures);
  EXPECT_EQ(Statuses(), c.statuses);
  EXPECT_EQ(board_.notified, std::vector<std::int32_t>(c.pictures.size(), 4));
  EXPECT_EQ(prepared_, c.prepared);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListSequenceTest,
    ::testing::Values(
        ListCase{
            "Loop", 3, 0, 0, false, {0, 3, 6, 9, 0, 3}, {0, 0, 0, 0, 0, 0}, {3, 6, 9, 0, 3, 6, 9}},
        ListCase{"StopAtEnd", 3, 0, 1, false, {0, 3, 6, 9, 9}, {0, 0, 0, 1, 1}, {3, 6, 9}},
        ListCase{"OtherLoopModeStays",
                 3,
                 1,
                 5,
                 false,
                 {0, 3, 6, 9, 9},
                 {0, 0, 0, 0, 0},
                 {3, 6, 9, 9, 9, 9}},
        ListCase{"StepClampedToLast",
                 4,
                 0,
                 0,
                 false,
                 {0, 4, 8, 9, 0},
                 {0, 0, 0, 0, 0},
                 {4, 8, 9, 0, 4, 8}},
        ListCase{"CaptureOnlyStays", 3, 2, 0, false, {0, 0, 0}, {0, 0, 0}, {}},
        // Fixed after the start: what the start prepared is never asked for.
        ListCase{"InputFixedStays", 3, 0, 0, true, {0, 0, 0}, {0, 0, 0}, {3}}),
    [](const ::testing::TestParamInfo<ListCase>& p) { return std::string(p.param.name); });

TEST_F(StandbyServerTest, ElementImagesEachGetOneStepFurther) {
  context_->settings().frame_step = 3;
  Start(SourceType::kFolder, PictureFolder(10));
  board_.elements = 2;
  Signal(7, 5);
  std::vector<std::int32_t> images;
  for (const auto& write : board_.writes)
    images.push_back(write.image_id);
  EXPECT_EQ(images, (std::vector<std::int32_t>{5, 105, 205}));
  EXPECT_EQ(WrittenPictures(), (std::vector<int>{0, 3, 6}));
  EXPECT_EQ(log_.back(), "clear-error");
  EXPECT_EQ(board_.responses, (std::vector<Response>{{7, 0, 0}}));
  Signal(8, 5);
  EXPECT_EQ(WrittenPictures(), (std::vector<int>{0, 3, 6, 9, 0, 3}));
  EXPECT_EQ(prepared_, (std::vector<int>{3, 6, 9, 0, 3, 6, 9}));
}

// The decoding of what the next signal needs must not compete with the answer: it starts after
// it. Within one signal, an element image that follows has its picture prepared before its write.
TEST_F(StandbyServerTest, WhatTheNextSignalNeedsIsPreparedAfterTheAnswer) {
  context_->settings().frame_step = 3;
  Start(SourceType::kFolder, PictureFolder(10));
  Signal(1, 4);
  board_.elements = 2;
  Signal(2, 5);
  EXPECT_EQ(prepared_, (std::vector<int>{3, 6, 9, 0, 3}));
  // The start's, the first signal's after its answer, then the elements' before the second
  // answer and the next signal's after it.
  EXPECT_EQ(answers_before_prepare_, (std::vector<int>{0, 1, 1, 1, 2}));
}

TEST_F(StandbyServerTest, FailedWriteAnswersItsResultAndErrorAndDoesNotAdvance) {
  context_->settings().frame_step = 3;
  Start(SourceType::kFolder, PictureFolder(10));
  board_.write_result = -1;
  board_.write_error = 0x20105;
  Signal(1, 4);
  board_.write_result = 0;
  Signal(2, 4);
  EXPECT_EQ(board_.responses, (std::vector<Response>{{1, -1, 0x20105}, {2, 0, 0x20105 * 0}}));
  EXPECT_EQ(WrittenPictures(), (std::vector<int>{0, 0}));
  EXPECT_EQ(board_.notified, (std::vector<std::int32_t>{4}));
}

TEST_F(StandbyServerTest, DataPlayLeavesSignalsUnanswered) {
  Start(SourceType::kFolder, PictureFolder(3));
  context_->settings().wakeup_mode = WakeupMode::kNone;
  Signal(1, 4);
  Signal(2, 4, 0, TaskSignalKind::kFailed);
  EXPECT_TRUE(board_.writes.empty());
  EXPECT_TRUE(board_.responses.empty());
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "reconnect"), 0);
}

TEST_F(StandbyServerTest, FailedWaitRunsTheReconnectWithoutAnswering) {
  Start(SourceType::kFolder, PictureFolder(3));
  Signal(1, 4, 0, TaskSignalKind::kFailed);
  EXPECT_EQ(log_.back(), "reconnect");
  EXPECT_TRUE(board_.responses.empty());
}

TEST_F(StandbyServerTest, CloseRequestIsAnsweredZeroAndClosesWithoutWriting) {
  Start(SourceType::kFolder, PictureFolder(3));
  Signal(9, 4, 1);
  EXPECT_EQ(close_.requests, 1);
  EXPECT_TRUE(board_.writes.empty());
  EXPECT_EQ(board_.responses, (std::vector<Response>{{9, 0, 0}}));
}

TEST_F(StandbyServerTest, EmptyFolderFailsAndLeavesOnlyStandbyChecked) {
  ViewCore& core = Start(SourceType::kFolder, folder_.path().string());
  EXPECT_TRUE(core.state().source_failed);
  EXPECT_EQ(context_->command_states().standby, CommandState::kEnabledChecked);
  EXPECT_EQ(context_->command_states().open, CommandState::kDisabled);
  EXPECT_EQ(context_->command_states().input_fix, CommandState::kDisabled);
  // Still in stand-by: a signal is answered 0 with nothing written.
  Signal(1, 4);
  EXPECT_EQ(board_.responses, (std::vector<Response>{{1, 0, 0}}));
  EXPECT_TRUE(board_.writes.empty());
}

TEST_F(StandbyServerTest, CameraNumberBeyondTheCamerasFoundFails) {
  for (const char* number : {"2", "3", "x", ""}) {
    messages_.shown.clear();
    ViewCore& core = Start(SourceType::kCamera, number);
    ASSERT_EQ(messages_.shown.size(), 1u) << number;
    EXPECT_EQ(messages_.shown[0].text, "外部カメラと接続できませんでした");
    EXPECT_EQ(messages_.shown[0].caption, "Lumora2 Error");
    EXPECT_TRUE(core.state().source_failed);
    EXPECT_FALSE(camera_.initialized());
  }
}

TEST_F(StandbyServerTest, SecondVirtualCameraIsServedLive) {
  ViewCore& core = Start(SourceType::kCamera, "1");
  EXPECT_TRUE(core.state().camera_connected);
  EXPECT_EQ(core.state().source_text, "デバイス1 : Lumora2 Virtual Camera 2");
  EXPECT_EQ(status_.panes[1], "映像入力待ち受けモード");
  EXPECT_EQ(status_.panes[2], "画面サイズ :  640 x  480");
  EXPECT_EQ(context_->command_states().input_fix, CommandState::kDisabled);
}

// A host switching from a folder to a camera: the strip names the camera alone, without the
// file name of the folder's last picture.
TEST_F(StandbyServerTest, NewSourceDropsThePictureNameOfTheListBefore) {
  ViewCore& core = Start(SourceType::kCamera, "0");
  camera_.Release();  // as the restart does before it starts the new source
  view_->state().source_suffix = " [004.bmp]";
  EXPECT_EQ(view_->standby().StartStandby(), 0);
  EXPECT_EQ(core.state().source_suffix, "");
  EXPECT_EQ(core.state().source_text, "デバイス0 : Lumora2 Virtual Camera 1");
}

// Like every failed start, a missing movie leaves the tool in stand-by with nothing shown: no
// fallback to data play, where the user could play a movie the board would then be served.
TEST_F(StandbyServerTest, MissingMovieStaysInStandbyWithNothingShown) {
  ViewCore& core = Start(SourceType::kMovie, (folder_.path() / "missing.avi").string());
  EXPECT_TRUE(core.state().source_text.empty());
  EXPECT_FALSE(core.state().movie_open);
  EXPECT_TRUE(core.state().source_failed);
  EXPECT_FALSE(data_play_.exists());
  EXPECT_FALSE(slider_.exists());
  EXPECT_EQ(context_->settings().mode, SourceKind::kMovie);
  EXPECT_EQ(status_.panes[1], "映像入力待ち受けモード");
  EXPECT_EQ(status_.panes[2], "");
  EXPECT_EQ(context_->command_states().stretch, CommandState::kDisabled);
  EXPECT_EQ(context_->command_states().open, CommandState::kDisabled);
  EXPECT_EQ(context_->command_states().standby, CommandState::kEnabledChecked);
  // WakeupMode stays: a signal is answered 0.
  Signal(1, 4);
  EXPECT_EQ(board_.responses, (std::vector<Response>{{1, 0, 0}}));
}

struct HeaderCase {
  int bits;
  std::vector<std::uint8_t> first_entries;  // blue, green, red, reserved of entries 0 .. 2
};

TEST(ListFrameHeaderTest, ColourTableIsBuiltFromTheDepthNotThePalette) {
  const HeaderCase cases[] = {
      {1, {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0}},
      {8, {0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0}},
      {24, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const HeaderCase& c : cases) {
    auto frame = FrameBitmap::Create(3, 2, c.bits);
    frame->palette.assign(256, RgbQuad{9, 9, 9, 0});
    const ListFrameHeader bytes = BuildListFrameHeader(*frame);
    const BitmapInfoHeader header =
        BitmapInfoHeader::FromBytes(std::span<const std::uint8_t, 40>(bytes.data(), 40));
    EXPECT_EQ(header.width, 3);
    EXPECT_EQ(header.height, 2);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bit_count, c.bits);
    EXPECT_EQ(header.compression, kCompressionRgb);
    EXPECT_EQ(header.size_image, static_cast<std::uint32_t>(frame->stride * 2));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 40, bytes.begin() + 52), c.first_entries)
        << c.bits;
    EXPECT_EQ(bytes[40 + 4 * 255], c.bits == 8 ? 255 : 0);
  }
}

}  // namespace
}  // namespace lumora
