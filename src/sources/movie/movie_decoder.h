#pragma once
// Frame-exact access to the video of a movie file on FFmpeg. Frames are numbered 0, 1, ... in
// presentation order, exactly as the decoder delivers them (the numbering `ffmpeg -vf select`
// uses). An index of every video packet's timestamp, built once at open, maps a decoded frame to
// its number and tells where the keyframes are, so any frame can be reached by seeking to the
// keyframe before it and decoding forward.
//
// Not thread-safe: one thread at a time uses a decoder (the movie source hands it to its
// playback thread while playing and takes it back when paused).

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

  // Opens the file, indexes its video stream and checks that its first frame decodes. False
  // (with `error` filled) when the file is not a movie, has no video stream or no decodable
  // frame.
  bool Open(const std::filesystem::path& path, MovieOpenError* error);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  // The stream's average frame rate; 0 when it declares none.
  double frame_rate() const { return frame_rate_; }
  std::int64_t frame_count() const { return static_cast<std::int64_t>(frame_pts_.size()); }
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
  // keyframes. Without unique timestamps the frames are counted from the start instead.
  std::vector<std::int64_t> frame_pts_;
  std::vector<std::int64_t> keyframes_;
  bool timestamps_usable_ = true;

  // Where the decoder's flow stands: the number of the last frame it delivered (-1: unknown,
  // after a seek), whether input is exhausted, and frames given back by Unread.
  std::int64_t last_index_ = -1;
  bool input_ended_ = false;
  bool skip_to_keyframe_ = false;
  std::deque<MovieFramePtr> read_ahead_;
};

}  // namespace lumora
