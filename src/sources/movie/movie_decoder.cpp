#include "sources/movie/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>
#include <string>

#include "sources/common/frame_bitmap.h"

namespace lumora {
namespace {

constexpr std::int64_t kUnitsPerSecond = 10'000'000;  // 100-ns units
// Within this many frames, decoding forward beats a seek even across a keyframe.
constexpr std::int64_t kForwardDecodeLimit = 32;
// Seeks that land after the wanted frame are retried from earlier keyframes this often before
// the file is read again from its start.
constexpr int kSeekAttempts = 3;
// The end check reads the last frame, else the one before it, as often: so many may go.
static_assert(MovieDecoder::kMaxDroppedFrames == kSeekAttempts);
// Errno values are small; FFmpeg's own codes are large four-character tags.
constexpr int kLargestErrno = 4095;

void FillError(MovieOpenError* error, int av_error) {
  if (error == nullptr)
    return;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(av_error, text, sizeof text);
  error->detail = text;
  error->system_error = (av_error < 0 && -av_error <= kLargestErrno) ? -av_error : 0;
}

}  // namespace

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(const std::filesystem::path& path, MovieOpenError* error) {
  path_ = path;
  if (!OpenInput(error))
    return false;
  if (!BuildIndex()) {
    if (error != nullptr)
      *error = {{}, "the video stream holds no frames"};
    return false;
  }
  // The index was read to the end; the first ReadFrame seeks back. The end is checked when it
  // is first reached (CheckEnd).
  input_ended_ = true;
  last_index_ = -1;
  // The first frame, when it is a keyframe: the decoder is drained as soon as its packet has
  // gone in, so that open does not wait for the decoder to fill its pipeline (its reordering
  // delay and one frame per thread: five 1080p frames for H.264 with B-frames on two cores).
  // The frames after it are decoded when a step asks for them. Otherwise, or when that does not
  // give frame 0, the first frame is read as any other.
  MovieFramePtr first;
  if (timestamps_usable_ && !keyframes_.empty() && keyframes_.front() == 0 && SeekToKeyframe(0)) {
    drain_after_pts_ = frame_pts_.front();
    first = DecodeNext();
    drain_after_pts_ = AV_NOPTS_VALUE;
    if (first != nullptr && first->index != 0)
      first.reset();
  }
  if (first == nullptr)
    first = ReadFrame(0);
  if (first == nullptr) {
    if (error != nullptr)
      *error = {{}, "the first frame cannot be decoded"};
    return false;
  }
  Unread(std::move(first));
  return true;
}

bool MovieDecoder::OpenInput(MovieOpenError* error) {
  format_.reset();
  codec_.reset();
  // Local files only: the name is always taken as a file's ("file:" whatever it says), and no
  // other protocol may be opened, also not by a playlist or a reference inside the file.
  AVFormatContext* raw_format = avformat_alloc_context();
  if (raw_format == nullptr) {
    FillError(error, AVERROR(ENOMEM));
    return false;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + path_.string();
  int result = avformat_open_input(&raw_format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    FillError(error, result);
    return false;
  }
  format_.reset(raw_format);
  result = avformat_find_stream_info(raw_format, nullptr);
  if (result < 0) {
    FillError(error, result);
    return false;
  }
  const AVCodec* decoder = nullptr;
  result = av_find_best_stream(raw_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (result < 0 || decoder == nullptr) {
    FillError(error, result < 0 ? result : AVERROR_DECODER_NOT_FOUND);
    return false;
  }
  stream_index_ = result;
  // Only the video is read; sound output is not part of the tool.
  for (unsigned i = 0; i < raw_format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_index_)
      raw_format->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVStream* stream = raw_format->streams[stream_index_];
  // The frame-size limit of every source, before the decoder allocates a frame: a stream that
  // declares larger frames is refused, and the decoder refuses a larger one inside the stream.
  if (!FrameSizeAllowed(stream->codecpar->width, stream->codecpar->height) &&
      (stream->codecpar->width != 0 || stream->codecpar->height != 0)) {
    FillError(error, AVERROR_INVALIDDATA);
    return false;
  }
  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_) {
    FillError(error, AVERROR(ENOMEM));
    return false;
  }
  codec_->max_pixels = kMaxFramePixels;
  result = avcodec_parameters_to_context(codec_.get(), stream->codecpar);
  if (result >= 0) {
    codec_->pkt_timebase = stream->time_base;
    codec_->thread_count = 0;  // as many as the machine has
    result = avcodec_open2(codec_.get(), decoder, nullptr);
  }
  if (result < 0) {
    FillError(error, result);
    return false;
  }
  if (!packet_)
    packet_.reset(av_packet_alloc());
  if (!packet_) {
    FillError(error, AVERROR(ENOMEM));
    return false;
  }
  time_base_num_ = stream->time_base.num;
  time_base_den_ = stream->time_base.den > 0 ? stream->time_base.den : 1;
  width_ = stream->codecpar->width;
  height_ = stream->codecpar->height;
  const AVRational rate = stream->avg_frame_rate;
  frame_rate_ = (rate.num > 0 && rate.den > 0) ? av_q2d(rate) : 0.0;
  input_ended_ = false;
  skip_to_keyframe_ = false;
  last_index_ = -1;
  read_ahead_.clear();
  return true;
}

bool MovieDecoder::BuildIndex() {
  struct Entry {
    std::int64_t pts;
    bool keyframe;
  };
  std::vector<Entry> entries;
  bool all_stamped = true;
  while (av_read_frame(format_.get(), packet_.get()) >= 0) {
    const AVPacket& packet = *packet_;
    if (packet.stream_index == stream_index_ && packet.size > 0 &&
        (packet.flags & AV_PKT_FLAG_DISCARD) == 0) {
      const std::int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
      all_stamped = all_stamped && pts != AV_NOPTS_VALUE;
      entries.push_back({pts, (packet.flags & AV_PKT_FLAG_KEY) != 0});
    }
    av_packet_unref(packet_.get());
  }
  if (entries.empty())
    return false;
  frame_pts_.clear();
  keyframes_.clear();
  for (const Entry& e : entries)
    frame_pts_.push_back(e.pts);
  std::sort(frame_pts_.begin(), frame_pts_.end());
  frame_count_.store(static_cast<std::int64_t>(frame_pts_.size()), std::memory_order_release);
  end_checked_ = frame_pts_.size() <= 1;  // a single frame is the first one, checked by Open
  timestamps_usable_ =
      all_stamped && std::adjacent_find(frame_pts_.begin(), frame_pts_.end()) == frame_pts_.end();
  if (!timestamps_usable_) {
    // Frames are then counted from the start; their numbers stand in for timestamps.
    for (std::size_t i = 0; i < frame_pts_.size(); ++i)
      frame_pts_[i] = static_cast<std::int64_t>(i);
    return true;
  }
  for (const Entry& e : entries) {
    if (e.keyframe)
      keyframes_.push_back(IndexOfTimestamp(e.pts));
  }
  std::sort(keyframes_.begin(), keyframes_.end());
  return true;
}

std::int64_t MovieDecoder::IndexOfTimestamp(std::int64_t pts) const {
  const auto it = std::lower_bound(frame_pts_.begin(), frame_pts_.end(), pts);
  if (it == frame_pts_.end() || *it != pts)
    return -1;
  return it - frame_pts_.begin();
}

std::int64_t MovieDecoder::FrameTime(std::int64_t index) const {
  if (index <= 0 || frame_pts_.empty())
    return 0;
  index = std::min(index, frame_count() - 1);
  if (!timestamps_usable_) {
    const double rate = frame_rate_ > 0.0 ? frame_rate_ : 25.0;
    return std::llround(static_cast<double>(index) * kUnitsPerSecond / rate);
  }
  return av_rescale(frame_pts_[static_cast<std::size_t>(index)] - frame_pts_.front(),
                    time_base_num_ * kUnitsPerSecond, time_base_den_);
}

std::int64_t MovieDecoder::FrameAt(std::int64_t time) const {
  std::int64_t low = 0;  // FrameTime(low) <= time holds for low = 0
  std::int64_t high = frame_count();
  while (high - low > 1) {
    const std::int64_t mid = low + (high - low) / 2;
    if (FrameTime(mid) <= time)
      low = mid;
    else
      high = mid;
  }
  return low;
}

MovieFramePtr MovieDecoder::DecodeNext() {
  AVFramePtr picture(av_frame_alloc());
  if (!picture)
    return nullptr;
  for (;;) {
    const int received = avcodec_receive_frame(codec_.get(), picture.get());
    if (received == 0) {
      std::int64_t index = -1;
      if (timestamps_usable_)
        index = IndexOfTimestamp(picture->best_effort_timestamp);
      if (index < 0 && last_index_ >= 0)
        index = last_index_ + 1;
      if (index < 0 && !timestamps_usable_)
        index = 0;  // counting mode starts every flow at the first frame
      if (index < 0 || index >= frame_count())
        return nullptr;
      last_index_ = index;
      auto frame = std::make_shared<MovieFrame>();
      frame->index = index;
      frame->picture = std::move(picture);
      return frame;
    }
    if (received != AVERROR(EAGAIN) || input_ended_)
      return nullptr;
    if (av_read_frame(format_.get(), packet_.get()) < 0) {
      avcodec_send_packet(codec_.get(), nullptr);  // drain the frames still held
      input_ended_ = true;
      continue;
    }
    const AVPacket& packet = *packet_;
    bool decode = packet.stream_index == stream_index_ && packet.size > 0 &&
                  (packet.flags & AV_PKT_FLAG_DISCARD) == 0;
    if (decode && skip_to_keyframe_ && (packet.flags & AV_PKT_FLAG_KEY) == 0)
      decode = false;  // after a seek, nothing before the keyframe can be decoded correctly
    if (decode) {
      skip_to_keyframe_ = false;
      // A damaged packet is the decoder's to conceal or drop; decoding goes on.
      avcodec_send_packet(codec_.get(), packet_.get());
      const std::int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
      if (drain_after_pts_ != AV_NOPTS_VALUE && pts == drain_after_pts_) {
        avcodec_send_packet(codec_.get(), nullptr);  // drain: nothing more goes in
        input_ended_ = true;
      }
    }
    av_packet_unref(packet_.get());
  }
}

MovieFramePtr MovieDecoder::DecodeForwardTo(std::int64_t index) {
  for (;;) {
    MovieFramePtr frame = DecodeNext();
    if (frame == nullptr || frame->index > index)
      return nullptr;
    if (frame->index == index)
      return frame;
    Keep(frame);
  }
}

void MovieDecoder::Keep(const MovieFramePtr& frame) {
  if (frame->index >= keep_from_)
    kept_.push_back(frame);
}

bool MovieDecoder::SeekToKeyframe(std::size_t key_position) {
  const std::int64_t pts = frame_pts_[static_cast<std::size_t>(keyframes_[key_position])];
  if (av_seek_frame(format_.get(), stream_index_, pts, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  avcodec_flush_buffers(codec_.get());
  input_ended_ = false;
  skip_to_keyframe_ = true;
  last_index_ = -1;
  return true;
}

bool MovieDecoder::Restart() {
  MovieOpenError ignored;
  return OpenInput(&ignored);
}

MovieFramePtr MovieDecoder::SeekAndDecode(std::int64_t index) {
  read_ahead_.clear();
  if (timestamps_usable_ && !keyframes_.empty()) {
    const auto after = std::upper_bound(keyframes_.begin(), keyframes_.end(), index);
    if (after != keyframes_.begin()) {
      auto position = static_cast<std::size_t>(after - keyframes_.begin() - 1);
      for (int attempt = 0; attempt < kSeekAttempts; ++attempt) {
        if (!SeekToKeyframe(position))
          break;
        MovieFramePtr first = DecodeNext();
        if (first != nullptr && first->index == index)
          return first;
        if (first != nullptr && first->index < index) {
          Keep(first);
          if (MovieFramePtr frame = DecodeForwardTo(index))
            return frame;
          break;
        }
        // Landed after the frame (the demuxer's seek is coarser than the index): go further
        // back.
        if (position == 0)
          break;
        position -= std::min<std::size_t>(position, static_cast<std::size_t>(attempt) + 1);
      }
    }
  }
  // Last resort: read the file again from its start.
  if (!Restart())
    return nullptr;
  return DecodeForwardTo(index);
}

bool MovieDecoder::FlowReaches(std::int64_t index) const {
  if (last_index_ < 0 || index <= last_index_)
    return false;
  const auto next_key = std::upper_bound(keyframes_.begin(), keyframes_.end(), last_index_);
  const bool keyframe_between = next_key != keyframes_.end() && *next_key <= index;
  return !keyframe_between || index - last_index_ <= kForwardDecodeLimit;
}

MovieFramePtr MovieDecoder::ReadIndexed(std::int64_t index) {
  if (index < 0 || index >= frame_count())
    return nullptr;
  while (!read_ahead_.empty()) {
    MovieFramePtr front = read_ahead_.front();
    read_ahead_.pop_front();
    if (front->index == index)
      return front;
    if (front->index > index) {
      read_ahead_.clear();
      break;
    }
  }
  if (FlowReaches(index)) {
    if (MovieFramePtr frame = DecodeForwardTo(index))
      return frame;
  }
  return SeekAndDecode(index);
}

MovieFramePtr MovieDecoder::ReadFrame(std::int64_t index) {
  MovieFramePtr frame = ReadIndexed(index);
  if (frame == nullptr && EndUncertainAt(index)) {
    // Perhaps a damaged end: check it, and read the frame again if it is still there.
    CheckEnd(index);
    frame = ReadIndexed(index);
  }
  if (frame != nullptr && frame->index == frame_count() - 1)
    end_checked_ = true;  // the last frame decodes: the end stands
  return frame;
}

void MovieDecoder::CheckEnd(std::int64_t keep_from) {
  if (end_checked_)
    return;
  end_checked_ = true;
  const std::int64_t last = frame_count() - 1;
  keep_from = std::max(keep_from, last - kMaxDroppedFrames);
  // Where the decoder's flow is close to the end, decoding on to the last frame shows that it
  // decodes (the stand-by service steps there frame by frame).
  if (FlowReaches(last)) {
    std::vector<MovieFramePtr> kept;
    while (MovieFramePtr frame = DecodeNext()) {
      if (frame->index >= keep_from)
        kept.push_back(frame);
      if (frame->index == last) {
        for (MovieFramePtr& k : kept)
          Unread(std::move(k));
        return;
      }
    }
  }
  // Otherwise (or when the end did not come out), the end is checked from the state open left:
  // the last frame is read, else the one before it, at most kSeekAttempts times.
  read_ahead_.clear();
  input_ended_ = true;
  last_index_ = -1;
  keep_from_ = keep_from;
  kept_.clear();
  MovieFramePtr last_frame;
  for (int attempt = 0; attempt < kSeekAttempts && frame_count() > 1; ++attempt) {
    last_frame = ReadIndexed(frame_count() - 1);
    if (last_frame != nullptr)
      break;
    frame_count_.store(frame_count() - 1, std::memory_order_release);
  }
  keep_from_ = INT64_MAX;
  std::vector<MovieFramePtr> kept = std::move(kept_);
  kept_.clear();
  if (last_frame != nullptr)
    kept.push_back(std::move(last_frame));
  for (MovieFramePtr& k : kept) {
    if (k->index >= keep_from && k->index < frame_count())
      Unread(std::move(k));
  }
}

void MovieDecoder::Unread(MovieFramePtr frame) {
  if (frame == nullptr)
    return;
  // Kept in order of frame numbers, each once.
  const auto at =
      std::lower_bound(read_ahead_.begin(), read_ahead_.end(), frame->index,
                       [](const MovieFramePtr& f, std::int64_t index) { return f->index < index; });
  if (at != read_ahead_.end() && (*at)->index == frame->index)
    return;
  read_ahead_.insert(at, std::move(frame));
}

}  // namespace lumora
