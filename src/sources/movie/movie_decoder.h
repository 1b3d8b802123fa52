#pragma once
// Frame-exact access to the video of a movie file on FFmpeg. Frames are numbered 0, 1, ... in
// presentation order, exactly as the decoder delivers them (the numbering `ffmpeg -vf select`
// uses). An index of every video packet's timestamp, built once at open, maps a decoded frame to
// its number and tells where the keyframes are, so any frame can be reached by seeking to the
// keyframe before it and decoding forward.
//
// The end is found lazily. A damaged end (a truncated last packet) may not decode; the movie then
// ends at the last frame that does: the last frame is read, and when it cannot be, the one
// before it, at most three times. Open does not decode the end (for a
// long group of pictures that costs more than reading every packet): frame_count() is the
// index's count until the end is checked, which happens the first time one of the frames the
// check may take away is read and fails, or the last frame is read, or CheckEnd is called.
//
// Not thread-safe: one thread at a time uses a decoder (the movie source hands it to its
// playback thread while playing and takes it back when paused). Only frame_count, FrameTime and
// FrameAt may be asked from another thread meanwhile: they read the fixed index and an atomic.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sources/common/ffmpeg_owners.h"

namespace lumora {

struct MovieFrame {
  std::int64_t index = 0;  // frame number
  AVFramePtr picture;
};
using MovieFramePtr = std::shared_ptr<const MovieFrame>;

struct MovieOpenError {
  int system_error = 0;  // the operating system's reason (an errno value), 0 when it gave none
  std::string detail;    // FFmpeg's wording, for tools and tests
};

class MovieDecoder {
 public:
  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // How many frames at the end the damaged-end check may take away.
  static constexpr std::int64_t kMaxDroppedFrames = 3;

  // Opens the file, indexes its video stream and checks that its first frame decodes. False
  // (with `error` filled) when the file is not a movie, has no video stream or no decodable
  // frame. The end is not decoded here (see above).
  bool Open(const std::filesystem::path& path, MovieOpenError* error);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  // The stream's average frame rate; 0 when it declares none.
  double frame_rate() const { return frame_rate_; }
  // The number of frames: the index's count, less the frames of a damaged end once the end has
  // been checked (it only ever drops, by at most kMaxDroppedFrames). Safe to read from any
  // thread.
  std::int64_t frame_count() const { return frame_count_.load(std::memory_order_acquire); }
  // Whether frame_count() is final.
  bool end_checked() const { return end_checked_; }
  // Whether frame `index` is one that the unchecked end may still take away, or that a position
  // clamped to the end depends on: one of the last kMaxDroppedFrames + 1 frames.
  bool EndUncertainAt(std::int64_t index) const {
    return !end_checked_ && index >= frame_count() - 1 - kMaxDroppedFrames;
  }
  // Checks the end now, if not yet done. The frames from `keep_from` on that the check decodes
  // (at most the last kMaxDroppedFrames + 1) are kept, so that reading them next costs nothing.
  void CheckEnd(std::int64_t keep_from);
  // Presentation time of frame `index`, in 100-ns units from the first frame.
  std::int64_t FrameTime(std::int64_t index) const;
  // The frame shown at media time `time` (100-ns units): the last one starting at or before it.
  std::int64_t FrameAt(std::int64_t time) const;

  // Frame `index`, decoded. The frame after the last one read comes from the decoder's flow;
  // any other frame is reached by a seek to the keyframe before it. Null when it cannot be
  // decoded or `index` is out of range.
  MovieFramePtr ReadFrame(std::int64_t index);
  // Gives back a frame read ahead of the caller's position (the playback thread's last one), so
  // that reading it again costs nothing.
  void Unread(MovieFramePtr frame);

 private:
  MovieFramePtr ReadIndexed(std::int64_t index);
  bool FlowReaches(std::int64_t index) const;
  void Keep(const MovieFramePtr& frame);
  bool OpenInput(MovieOpenError* error);
  bool BuildIndex();
  MovieFramePtr DecodeNext();
  MovieFramePtr DecodeForwardTo(std::int64_t index);
  MovieFramePtr SeekAndDecode(std::int64_t index);
  bool SeekToKeyframe(std::size_t key_position);
  bool Restart();
  std::int64_t IndexOfTimestamp(std::int64_t pts) const;

  std::filesystem::path path_;
  FormatContextPtr format_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  int stream_index_ = -1;
  std::int64_t time_base_num_ = 1;
  std::int64_t time_base_den_ = 1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  double frame_rate_ = 0.0;

  // The index: presentation timestamps of all frames in order, and the frame numbers of the
  // keyframes. Without unique timestamps the frames are counted from the start instead. Fixed
  // once built (the playing thread may check the end while the main thread asks FrameTime):
  // frames of a damaged end stay in it, beyond frame_count_.
  std::vector<std::int64_t> frame_pts_;
  std::vector<std::int64_t> keyframes_;
  bool timestamps_usable_ = true;
  std::atomic<std::int64_t> frame_count_{0};
  bool end_checked_ = false;
  // While the end is checked: frames from keep_from_ on that go by, for read_ahead_.
  std::int64_t keep_from_ = INT64_MAX;
  std::vector<MovieFramePtr> kept_;

  // Where the decoder's flow stands: the number of the last frame it delivered (-1: unknown,
  // after a seek), whether input is exhausted, and frames given back by Unread.
  std::int64_t last_index_ = -1;
  bool input_ended_ = false;
  bool skip_to_keyframe_ = false;
  // Open's first frame: the presentation time of the packet after which the decoder is drained
  // (AV_NOPTS_VALUE, INT64_MIN: none).
  std::int64_t drain_after_pts_ = INT64_MIN;
  std::deque<MovieFramePtr> read_ahead_;
};

}  // namespace lumora
