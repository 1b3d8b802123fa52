#pragma once
// The movie file source: opens one movie, plays, pauses, steps and seeks it frame-exactly,
// shows it in a video window, writes its current frame to the board and saves it as a BMP
// capture file.
//
// Positions are frame numbers (`frame_format` 1) when the stream declares a frame rate, else
// media time in 100-ns units. `stop_position` is the position of the last frame, so a movie
// standing on its last frame is at its stop position: `Step` then answers 1, and that last
// frame has been shown (and served) before anyone rewinds.
//
// The end of the movie is decoded lazily (see MovieDecoder): before a step or seek goes to one of
// the last frames, the end is checked, so their results are those of an end checked at open.
// Until then `stop_position` is the index's last frame; only a damaged end that cannot be
// decoded moves it back (by at most three frames) when it is reached. SettleEnd checks it now.
//
// Threads: every operation runs in a serving turn (serving/serving_turn.h: the window's thread
// during its events, the serving core's during a serve), which owns all fields below unless
// marked otherwise. While the movie plays, a playback thread owns the decoder: it decodes the next
// frame, waits for its presentation time and hands it over through a one-frame mailbox (the
// backpressure: it waits while the mailbox is full), then wakes the main thread with a queued
// call. The main thread presents it. A frame decoded after its successor was due is dropped,
// so a machine that cannot keep up shows fewer frames at the movie's pace rather than a slower
// movie. Pausing stops and joins the thread (bounded) and takes the decoder back. Between task
// signals the same thread may hold the decoder for one frame read ahead (PrepareStep); every
// operation that needs the decoder takes it back the same way.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

#include "core/compress_range_setting.h"
#include "core/message_port.h"
#include "core/param_info.h"
#include "sources/common/bitmap_info_header.h"
#include "sources/common/board_image_writer.h"
#include "sources/common/fit_rect.h"
#include "sources/common/video_subtype_table.h"
#include "sources/common/video_window_port.h"
#include "sources/movie/frame_converter.h"
#include "sources/movie/movie_decoder.h"

namespace lumora {

enum class GraphState { kStopped, kPaused, kRunning };
enum class PositionUnits {
  kFramesWhenAvailable,  // frame numbers whenever the stream has a frame rate
  kMediaTime,            // always 100-ns media time
};

class DSFunction final : public QObject {
 public:
  // What OpenFile reads from the settings.
  struct OpenOptions {
    std::int32_t video_subtype = kSubtypeRgb24;  // the "VideoSubType" setting
    PositionUnits units = PositionUnits::kFramesWhenAvailable;
  };

  // The strip at the bottom of the owner's client area left for the text and the slider.
  static constexpr std::int32_t kReservedBottom = 43;
  // How long an operation waits for the playback thread to stop, or for a frame while playing,
  // before it fails (a read ahead is waited for without a bound: it is one frame's decoding).
  static constexpr std::chrono::milliseconds kWaitBound{3000};
  // One step of media time: 0.3 s.
  static constexpr std::int64_t kMediaTimeStep = 3'000'000;

  // `messages` shows the failures; `board` receives WriteFrameToBoard (may be null when there is
  // no board session: writes then fail with -1). Both must outlive this object.
  DSFunction(MessagePort& messages, BoardImageWriter* board);
  ~DSFunction() override;
  DSFunction(const DSFunction&) = delete;
  DSFunction& operator=(const DSFunction&) = delete;

  // 0 done, 1 already initialized.
  int Init();
  // Closes the movie, stops playing, hides the video window; back to the constructed state.
  void Release();
  // 0 ready; 1 the file cannot be played (reported); -1 the frame format was refused (reported).
  // Does nothing and returns 0 unless initialized and not yet opened.
  int OpenFile(const std::filesystem::path& path, const OpenOptions& options);

  // -1 when not opened, else 0.
  int Run();
  int Pause();
  // The graph's stop: halts playing and stands on `start_position`; `stop_position` unchanged.
  int Stop();
  GraphState graph_state() const { return state_; }

  // Decodes the end of the movie now, if not yet done, so that stop_position is final; only
  // while not playing. -1 when not opened, else 0.
  int SettleEnd();

  // Current position in the current format; -1 when not opened.
  std::int64_t GetPosition() const;
  int Rewind();
  // Only in the paused state; -1 when not opened, not paused or the frame cannot be had.
  int SeekTo(std::int64_t position);
  // mode 0: n frames on; mode 1: seek on by n frames (frame format) or n x 0.3 s (media time);
  // other modes do nothing. 1 = already at the stop position, 0 = done, -1 = failed. Leaves
  // the graph paused.
  int Step(std::int32_t count, std::int32_t mode);
  // Between task signals, while paused: the frame that Step(count, mode) reaches next is decoded
  // on the playback thread, with its picture for the video window and its sample for the board,
  // so that the step and the write that follow find them ready. Nothing when the movie plays,
  // stands at its stop position, or when the step depends on an end not yet checked (the step
  // checks it first). Any operation that needs the decoder takes it back first; a failure is
  // met again, and reported, by the operation that needs the frame.
  void PrepareStep(std::int32_t count, std::int32_t mode);

  VideoRect FitRect(std::int32_t area_width, std::int32_t area_height);
  VideoRect FitToWindow(ClientArea window_client);
  // The window must outlive its use here: until Release.
  int AttachVideoWindow(VideoWindowPort& window);
  void ResizeVideo(ClientArea client);
  void FillVideoWindow(ClientArea area);
  void SetStretch(Stretch stretch) { stretch_ = stretch; }

  // The result of the board's write (0 = written); -1 when no frame could be taken
  // (reported); 0 when not opened.
  int WriteFrameToBoard(std::int32_t image_id, const ParamInfo& param_info,
                        CompressRange compress_range);
  // 0 saved or not opened; -1 failed (reported).
  int SaveFrame(const std::filesystem::path& path);

  bool initialized() const { return initialized_; }
  bool opened() const { return opened_; }
  std::int32_t grab_method() const { return grab_method_; }
  std::int64_t stop_position() const { return stop_position_; }
  std::int64_t start_position() const { return start_position_; }
  std::int32_t video_width() const { return video_width_; }
  std::int32_t video_height() const { return video_height_; }
  FitMode fit_mode() const { return fit_mode_; }
  const VideoRect& video_rect() const { return video_rect_; }
  Stretch stretch() const { return stretch_; }
  std::int32_t frame_format() const { return frame_format_; }
  double fps() const { return fps_; }
  const BitmapInfoHeader& video_info() const { return video_info_; }
  // Number of the frame on show; -1 when not opened.
  std::int64_t current_frame() const { return current_ ? current_->index : -1; }
  // Time stamp of the frame on show in microseconds from the first frame; -1 when not opened.
  std::int64_t current_frame_time_us() const;

  // What PrepareStep saved: the reads ahead it started, and how many of the pictures shown and
  // samples written came from one instead of being decoded or converted again. Costs only:
  // nothing shown or written depends on them.
  struct ReadAheadCounts {
    std::int64_t started = 0;
    std::int64_t images_used = 0;
    std::int64_t samples_used = 0;
  };
  const ReadAheadCounts& read_ahead_counts() const { return read_ahead_counts_; }
  // kWaitBound unless set (a test that needs the bound to run out).
  void set_wait_bound(std::chrono::milliseconds bound) { wait_bound_ = bound; }

 private:
  struct Delivery {
    MovieFramePtr frame;
    std::shared_ptr<const DisplayImage> image;
  };
  // A frame read ahead by PrepareStep, with what its showing and its board write need.
  struct Prepared {
    MovieFramePtr frame;
    std::shared_ptr<const DisplayImage> image;  // null: none wanted, or not converted
    std::vector<std::uint8_t> sample;           // empty: not converted
  };
  // Where Step(count, mode) goes from the frame on show.
  struct StepGoal {
    std::int64_t index = 0;
    std::int64_t position = 0;
  };
  StepGoal GoalOfStep(std::int32_t count, std::int32_t mode) const;
  std::chrono::steady_clock::time_point WaitDeadline() const;
  void ReadAhead(std::int64_t index);

  void StartPlayback();
  bool HaltPlayback(std::chrono::steady_clock::time_point deadline);
  void PlaybackLoop(std::stop_token stop, std::int64_t shown_index, bool with_image);
  void PresentDelivered();
  void ShowFrame(MovieFramePtr frame, std::shared_ptr<const DisplayImage> image);
  bool MoveTo(std::int64_t index, std::int64_t position);
  // Before a move to frame `index`: checks the end first when the move depends on it. True when
  // the stop position moved.
  bool SettleEndBefore(std::int64_t index);
  // stop_position_ from the decoder's frame count; true when it moved.
  bool FollowEnd();
  bool WaitUntilPaused();
  MovieFramePtr CurrentSample();
  bool TakeSample(const MovieFrame& frame, std::vector<std::uint8_t>& sample);
  // The frame on show and its bytes in `sample`, as a board write or a save takes them; nullptr
  // after reporting a failure.
  MovieFramePtr TakeCurrentSample(std::vector<std::uint8_t>& sample);
  std::int64_t IndexAt(std::int64_t position) const;
  std::int64_t PositionOf(std::int64_t index) const;

  MessagePort& messages_;
  BoardImageWriter* board_;

  bool initialized_ = false;
  bool opened_ = false;
  std::int32_t grab_method_ = 0;
  std::int64_t stop_position_ = 0;
  std::int64_t start_position_ = 0;
  std::int32_t video_width_ = 0;
  std::int32_t video_height_ = 0;
  FitMode fit_mode_ = FitMode::kExactAspect;
  VideoRect video_rect_;
  Stretch stretch_ = Stretch::kKeepAspect;
  std::int32_t frame_format_ = 0;
  double fps_ = 0.0;
  VideoSubtype subtype_ = kVideoSubtypeTable[0];
  BitmapInfoHeader video_info_;

  GraphState state_ = GraphState::kStopped;
  std::int64_t position_ = 0;
  MovieFramePtr current_;
  VideoWindowPort* window_ = nullptr;
  FrameConverter sample_converter_;
  FrameConverter display_converter_;
  // What the last PrepareStep read ahead, once the decoder is back; used by the next ShowFrame
  // and board write of that frame.
  std::optional<Prepared> prepared_;
  ReadAheadCounts read_ahead_counts_;
  std::chrono::milliseconds wait_bound_ = kWaitBound;
  // The playback thread runs a read ahead, not the movie's playing.
  bool reading_ahead_ = false;
  // The playback thread's converters for what it reads ahead (used by whichever thread holds
  // the decoder).
  FrameConverter ahead_sample_converter_;
  FrameConverter ahead_display_converter_;
  // Used by the playback thread while it runs, by the main thread otherwise.
  std::unique_ptr<MovieDecoder> decoder_;

  // --- The following fields are shared with the playback thread, under `mailbox_mutex_`.
  std::mutex mailbox_mutex_;
  std::condition_variable_any mailbox_changed_;
  std::optional<Delivery> mailbox_;     // due, waiting for the main thread
  MovieFramePtr held_back_;             // decoded but not yet due when the thread was stopped
  std::optional<Prepared> read_ahead_;  // PrepareStep's frame, once read
  bool playback_finished_ = true;
  // ---

  std::jthread playback_;
};

}  // namespace lumora
