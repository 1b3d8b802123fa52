#include "sources/movie/ds_function.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/system_error.h"
#include "resources/string_ids.h"
#include "sources/common/capture_file.h"
#include "sources/common/compress_range.h"
#include "sources/common/regular_file.h"

namespace lumora {
namespace {

// `picture` as the board takes it, into `sample`. The string of the failure, 0 when converted.
std::uint32_t ConvertSample(FrameConverter& converter, const AVFrame& picture,
                            const VideoSubtype& subtype, std::vector<std::uint8_t>& sample) {
  const std::size_t size = FrameConverter::SampleSize(picture, subtype);
  if (size == 0)
    return string_id::kCaptureFailed;
  try {
    sample.resize(size);
  } catch (const std::bad_alloc&) {
    return string_id::kOutOfMemory;
  }
  return converter.ToSample(picture, subtype, sample) ? 0 : string_id::kCaptureFailed;
}

}  // namespace

DSFunction::DSFunction(MessagePort& messages, BoardImageWriter* board)
    : messages_(messages), board_(board) {}

DSFunction::~DSFunction() {
  Release();
}

int DSFunction::Init() {
  if (initialized_)
    return 1;
  // FFmpeg needs no objects before a file is opened.
  initialized_ = true;
  return 0;
}

void DSFunction::Release() {
  if (playback_.joinable()) {
    playback_.request_stop();
    playback_.join();  // the thread stops within one frame's decoding
  }
  {
    std::lock_guard lock(mailbox_mutex_);
    mailbox_.reset();
    held_back_.reset();
    read_ahead_.reset();
    playback_finished_ = true;
  }
  prepared_.reset();
  if (window_ != nullptr) {
    window_->Present(nullptr);
    window_->Detach();
    window_ = nullptr;
  }
  current_.reset();
  decoder_.reset();
  state_ = GraphState::kStopped;
  position_ = 0;
  initialized_ = false;
  opened_ = false;
  grab_method_ = 0;
}

int DSFunction::OpenFile(const std::filesystem::path& path, const OpenOptions& options) {
  if (!initialized_ || opened_)
    return 0;
  const std::optional<VideoSubtype> subtype = FindVideoSubtype(options.video_subtype);
  if (!subtype) {
    ReportFailure(messages_, MessageIcon::kError, kNoSystemReason, string_id::kVideoInterfaceError);
    return -1;
  }
  // Only a regular file is a movie: a named pipe or a device would block the open or be read
  // without end.
  if (!IsReadableRegularFile(path)) {
    ReportFailure(messages_, MessageIcon::kWarning, errno == EINVAL ? kNoSystemReason : errno,
                  string_id::kCannotPlayFile);
    return 1;
  }
  auto decoder = std::make_unique<MovieDecoder>();
  MovieOpenError error;
  if (!decoder->Open(path, &error)) {
    ReportFailure(messages_, MessageIcon::kWarning, error.system_error, string_id::kCannotPlayFile);
    return 1;
  }
  video_width_ = decoder->width();
  video_height_ = decoder->height();
  if (video_width_ <= 0 || video_height_ <= 0) {
    ReportFailure(messages_, MessageIcon::kWarning, kNoSystemReason, string_id::kNoVideoSize);
    video_width_ = 0;
    video_height_ = 0;
  }
  const double rate = decoder->frame_rate();
  fps_ = rate > 0.0 ? rate : -1.0;
  frame_format_ = (options.units == PositionUnits::kFramesWhenAvailable && rate > 0.0) ? 1 : 0;
  const std::int64_t frame_count = decoder->frame_count();
  if (frame_count <= 0) {
    ReportFailure(messages_, MessageIcon::kWarning, kNoSystemReason, string_id::kNoStopFrame);
    return 1;
  }
  MovieFramePtr first = decoder->ReadFrame(0);
  if (first == nullptr || !FrameConverter::CanConvert(first->picture->format)) {
    // Frames that cannot be turned into the chosen bitmap: the grabber refuses the stream.
    ReportFailure(messages_, MessageIcon::kError, kNoSystemReason, string_id::kVideoInterfaceError);
    return -1;
  }
  decoder_ = std::move(decoder);
  stop_position_ = frame_format_ == 1 ? frame_count - 1 : decoder_->FrameTime(frame_count - 1);
  start_position_ = 0;
  subtype_ = *subtype;
  video_info_ = FrameConverter::SampleHeader(*first->picture, subtype_);
  state_ = GraphState::kStopped;
  current_ = std::move(first);
  position_ = 0;
  opened_ = true;
  grab_method_ = 1;
  return 0;
}

std::int64_t DSFunction::IndexAt(std::int64_t position) const {
  return frame_format_ == 1 ? position : decoder_->FrameAt(position);
}

std::int64_t DSFunction::PositionOf(std::int64_t index) const {
  return frame_format_ == 1 ? index : decoder_->FrameTime(index);
}

// --- Playing ---------------------------------------------------------------------------------

void DSFunction::StartPlayback() {
  {
    std::lock_guard lock(mailbox_mutex_);
    playback_finished_ = false;
  }
  const std::int64_t shown_index = current_ ? current_->index : -1;
  const bool with_image = window_ != nullptr;
  playback_ = std::jthread([this, shown_index, with_image](std::stop_token stop) {
    PlaybackLoop(std::move(stop), shown_index, with_image);
  });
}

void DSFunction::PlaybackLoop(std::stop_token stop, std::int64_t shown_index, bool with_image) {
  FrameConverter image_converter;
  const std::int64_t last_known_count = decoder_->frame_count();
  const auto start_clock = std::chrono::steady_clock::now();
  const std::int64_t start_time = decoder_->FrameTime(std::max<std::int64_t>(shown_index, 0));
  for (std::int64_t index = shown_index + 1; index < decoder_->frame_count(); ++index) {
    if (stop.stop_requested())
      break;
    MovieFramePtr frame = decoder_->ReadFrame(index);
    if (frame == nullptr)
      break;
    const auto due_of = [&](std::int64_t i) {
      return start_clock +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::nanoseconds((decoder_->FrameTime(i) - start_time) * 100));
    };
    // Behind the clock (a slow machine, a busy main thread): a frame whose successor is already
    // due is dropped, neither converted nor shown, so the movie keeps its pace instead of
    // slowing down. The last frame is always shown: the movie stands on it.
    if (index + 1 < decoder_->frame_count() && std::chrono::steady_clock::now() > due_of(index + 1))
      continue;
    std::shared_ptr<const DisplayImage> image;
    if (with_image)
      image = image_converter.ToDisplay(*frame->picture);
    const auto due = due_of(index);
    std::unique_lock lock(mailbox_mutex_);
    mailbox_changed_.wait_until(lock, stop, due, [] { return false; });
    mailbox_changed_.wait(lock, stop, [this] { return !mailbox_.has_value(); });
    if (stop.stop_requested()) {
      held_back_ = std::move(frame);
      break;
    }
    mailbox_ = Delivery{std::move(frame), std::move(image)};
    lock.unlock();
    QMetaObject::invokeMethod(this, &DSFunction::PresentDelivered, Qt::QueuedConnection);
  }
  const bool end_moved = decoder_->frame_count() != last_known_count;
  {
    std::lock_guard lock(mailbox_mutex_);
    playback_finished_ = true;
  }
  mailbox_changed_.notify_all();
  // A damaged end found while playing moves the stop position back.
  if (end_moved)
    QMetaObject::invokeMethod(
        this, [this] { FollowEnd(); }, Qt::QueuedConnection);
}

void DSFunction::PresentDelivered() {
  std::optional<Delivery> delivery;
  {
    std::lock_guard lock(mailbox_mutex_);
    delivery.swap(mailbox_);
  }
  mailbox_changed_.notify_all();
  if (delivery)
    ShowFrame(std::move(delivery->frame), std::move(delivery->image));
}

std::chrono::steady_clock::time_point DSFunction::WaitDeadline() const {
  return std::chrono::steady_clock::now() + wait_bound_;
}

bool DSFunction::HaltPlayback(std::chrono::steady_clock::time_point deadline) {
  if (!playback_.joinable())
    return true;
  playback_.request_stop();
  {
    std::unique_lock lock(mailbox_mutex_);
    const auto finished = [this] { return playback_finished_; };
    // A read ahead is one frame's decoding, which the operation waiting here would otherwise do
    // itself: it is waited for however long it takes, never failed for its time.
    if (reading_ahead_)
      mailbox_changed_.wait(lock, finished);
    else if (!mailbox_changed_.wait_until(lock, deadline, finished))
      return false;
  }
  playback_.join();
  reading_ahead_ = false;
  FollowEnd();
  std::optional<Delivery> delivery;
  MovieFramePtr held_back;
  std::optional<Prepared> read_ahead;
  {
    std::lock_guard lock(mailbox_mutex_);
    delivery.swap(mailbox_);
    held_back = std::move(held_back_);
    read_ahead.swap(read_ahead_);
  }
  // The frame that was due is shown; the one not yet due goes back to the decoder.
  if (delivery)
    ShowFrame(std::move(delivery->frame), std::move(delivery->image));
  if (held_back)
    decoder_->Unread(std::move(held_back));
  // A frame read ahead goes back too, so that the step that wanted it reads it at no cost.
  if (read_ahead) {
    decoder_->Unread(read_ahead->frame);
    prepared_ = std::move(read_ahead);
  }
  return true;
}

void DSFunction::PrepareStep(std::int32_t count, std::int32_t mode) {
  if (!opened_ || !current_ || state_ == GraphState::kRunning || playback_.joinable())
    return;
  if ((mode != 0 && mode != 1) || GetPosition() == stop_position_)
    return;
  const StepGoal goal = GoalOfStep(count, mode);
  if (goal.index == current_->index || decoder_->EndUncertainAt(goal.index))
    return;
  if (prepared_ && prepared_->frame->index == goal.index)
    return;  // still there from the last time (a write failed and nothing moved since)
  ReadAhead(goal.index);
}

void DSFunction::ReadAhead(std::int64_t index) {
  ++read_ahead_counts_.started;
  reading_ahead_ = true;
  {
    std::lock_guard lock(mailbox_mutex_);
    playback_finished_ = false;
  }
  const bool with_image = window_ != nullptr;
  const VideoSubtype subtype = subtype_;
  // Runs to its end once started: one frame's decoding and conversion.
  playback_ = std::jthread([this, index, with_image, subtype] {
    std::optional<Prepared> prepared;
    if (MovieFramePtr frame = decoder_->ReadFrame(index)) {
      prepared.emplace();
      if (with_image)
        prepared->image = ahead_display_converter_.ToDisplay(*frame->picture);
      // Whatever fails here is met again by the write, which reports it.
      if (ConvertSample(ahead_sample_converter_, *frame->picture, subtype, prepared->sample) != 0)
        prepared->sample.clear();
      prepared->frame = std::move(frame);
    }
    {
      std::lock_guard lock(mailbox_mutex_);
      read_ahead_ = std::move(prepared);
      playback_finished_ = true;
    }
    mailbox_changed_.notify_all();
  });
}

void DSFunction::ShowFrame(MovieFramePtr frame, std::shared_ptr<const DisplayImage> image) {
  if (prepared_ && prepared_->frame != frame)
    prepared_.reset();  // read ahead for a step that went elsewhere
  if (!image && prepared_ && prepared_->image) {
    image = std::move(prepared_->image);
    ++read_ahead_counts_.images_used;
  }
  position_ = PositionOf(frame->index);
  current_ = std::move(frame);
  if (window_ != nullptr) {
    if (!image)
      image = display_converter_.ToDisplay(*current_->picture);
    window_->Present(std::move(image));
  }
}

int DSFunction::Run() {
  if (!opened_)
    return -1;
  if (state_ == GraphState::kRunning && playback_.joinable())
    return 0;
  if (!HaltPlayback(WaitDeadline()))
    return 0;  // the previous run is still winding down; it stops on its own
  state_ = GraphState::kRunning;
  StartPlayback();
  return 0;
}

int DSFunction::Pause() {
  if (!opened_)
    return -1;
  state_ = GraphState::kPaused;
  // A thread that does not stop in time is joined by the next operation that needs the
  // decoder; WaitUntilPaused reports it.
  HaltPlayback(WaitDeadline());
  return 0;
}

int DSFunction::Stop() {
  if (!opened_)
    return -1;
  if (!HaltPlayback(WaitDeadline()))
    return -1;
  state_ = GraphState::kStopped;
  return MoveTo(IndexAt(start_position_), start_position_) ? 0 : -1;
}

bool DSFunction::WaitUntilPaused() {
  // State changes here are synchronous: only a paused graph whose playback thread is still
  // winding down needs waiting for. A running or stopped graph would never report paused.
  return state_ == GraphState::kPaused && HaltPlayback(WaitDeadline());
}

// --- Positions -------------------------------------------------------------------------------

std::int64_t DSFunction::GetPosition() const {
  return opened_ ? position_ : -1;
}

bool DSFunction::MoveTo(std::int64_t index, std::int64_t position) {
  MovieFramePtr frame = decoder_->ReadFrame(index);
  FollowEnd();
  if (frame == nullptr)
    return false;
  ShowFrame(std::move(frame), nullptr);
  position_ = position;
  return true;
}

bool DSFunction::FollowEnd() {
  if (!decoder_)
    return false;  // closed since
  const std::int64_t last = decoder_->frame_count() - 1;
  const std::int64_t stop = frame_format_ == 1 ? last : decoder_->FrameTime(last);
  const bool moved = stop != stop_position_;
  stop_position_ = stop;
  return moved;
}

bool DSFunction::SettleEndBefore(std::int64_t index) {
  if (!decoder_->EndUncertainAt(index))
    return false;
  decoder_->CheckEnd(index);
  return FollowEnd();
}

int DSFunction::SettleEnd() {
  if (!opened_)
    return -1;
  if (state_ == GraphState::kRunning || !HaltPlayback(WaitDeadline()))
    return -1;
  SettleEndBefore(decoder_->frame_count() - 1);
  return 0;
}

int DSFunction::Rewind() {
  if (!opened_)
    return -1;
  if (!HaltPlayback(WaitDeadline()))
    return -1;
  if (!MoveTo(0, 0))
    return -1;
  if (state_ == GraphState::kRunning)
    StartPlayback();
  return 0;
}

int DSFunction::SeekTo(std::int64_t position) {
  if (!opened_)
    return -1;
  if (!WaitUntilPaused())
    return -1;
  std::int64_t target = std::clamp<std::int64_t>(position, 0, stop_position_);
  if (SettleEndBefore(IndexAt(target)))
    target = std::clamp<std::int64_t>(position, 0, stop_position_);
  return MoveTo(IndexAt(target), target) ? 0 : -1;
}

int DSFunction::Step(std::int32_t count, std::int32_t mode) {
  if (!opened_)
    return -1;
  if (GetPosition() == stop_position_)
    return 1;
  if (mode != 0 && mode != 1)
    return 0;
  const std::int64_t stop_before = stop_position_;
  if (!HaltPlayback(WaitDeadline()))
    return -1;
  // A damaged end found by the playing thread may have made the frame on show the last.
  if (stop_position_ != stop_before && GetPosition() == stop_position_)
    return 1;
  // Stepping shows a single frame and holds it, as a frame step of a playing movie does.
  state_ = GraphState::kPaused;
  // The target, from the end as far as it is known; once more when the end moved on the way.
  for (int pass = 0; pass < 2; ++pass) {
    const StepGoal goal = GoalOfStep(count, mode);
    if (pass == 0 && SettleEndBefore(goal.index)) {
      if (GetPosition() == stop_position_)
        return 1;  // the frame on show is the last one after all
      continue;
    }
    return MoveTo(goal.index, goal.position) ? 0 : -1;
  }
  return -1;
}

DSFunction::StepGoal DSFunction::GoalOfStep(std::int32_t count, std::int32_t mode) const {
  if (mode == 0) {
    const std::int64_t last_index = decoder_->frame_count() - 1;
    const std::int64_t index = std::clamp<std::int64_t>(current_->index + count, 0, last_index);
    return {index, PositionOf(index)};
  }
  // The delta is computed in 64 bits: large steps of media time must not wrap around.
  const std::int64_t delta =
      frame_format_ == 1 ? count : static_cast<std::int64_t>(count) * kMediaTimeStep;
  const std::int64_t position = std::clamp<std::int64_t>(position_ + delta, 0, stop_position_);
  return {IndexAt(position), position};
}

// --- Video window ----------------------------------------------------------------------------

VideoRect DSFunction::FitRect(std::int32_t area_width, std::int32_t area_height) {
  const FitResult fit =
      FitVideo(video_width_, video_height_, area_width, area_height, stretch_, fit_mode_);
  fit_mode_ = fit.mode;
  video_rect_ = fit.rect;
  return video_rect_;
}

VideoRect DSFunction::FitToWindow(ClientArea window_client) {
  return FitRect(window_client.width, window_client.height - kReservedBottom);
}

int DSFunction::AttachVideoWindow(VideoWindowPort& window) {
  if (!opened_)
    return -1;
  const VideoRect rect = FitToWindow(window.OwnerClientArea());
  if (!window.Attach(rect))
    return -1;
  window_ = &window;
  if (current_)
    window_->Present(display_converter_.ToDisplay(*current_->picture));
  return 0;
}

void DSFunction::ResizeVideo(ClientArea client) {
  const VideoRect rect = FitToWindow(client);
  if (window_ != nullptr)
    window_->Place(rect);
}

void DSFunction::FillVideoWindow(ClientArea area) {
  if (window_ != nullptr)
    window_->Place({0, 0, area.width, area.height});
}

// --- Frames out ------------------------------------------------------------------------------

MovieFramePtr DSFunction::CurrentSample() {
  if (current_)
    return current_;
  // Only while playing can a frame still arrive; wait a bounded time for it.
  std::optional<Delivery> delivery;
  {
    std::unique_lock lock(mailbox_mutex_);
    mailbox_changed_.wait_until(lock, WaitDeadline(),
                                [this] { return mailbox_.has_value() || playback_finished_; });
    delivery.swap(mailbox_);
  }
  mailbox_changed_.notify_all();
  if (delivery)
    ShowFrame(std::move(delivery->frame), std::move(delivery->image));
  return current_;
}

bool DSFunction::TakeSample(const MovieFrame& frame, std::vector<std::uint8_t>& sample) {
  const std::uint32_t failure = ConvertSample(sample_converter_, *frame.picture, subtype_, sample);
  if (failure != 0)
    ReportFailure(messages_, MessageIcon::kWarning, kNoSystemReason, failure);
  return failure == 0;
}

MovieFramePtr DSFunction::TakeCurrentSample(std::vector<std::uint8_t>& sample) {
  MovieFramePtr frame = CurrentSample();
  if (frame == nullptr) {
    ReportFailure(messages_, MessageIcon::kWarning, kNoSystemReason, string_id::kCaptureFailed);
    return nullptr;
  }
  if (!TakeSample(*frame, sample))
    return nullptr;
  return frame;
}

int DSFunction::WriteFrameToBoard(std::int32_t image_id, const ParamInfo& param_info,
                                  CompressRange compress_range) {
  if (!opened_)
    return 0;
  std::vector<std::uint8_t> sample;
  MovieFramePtr frame;
  if (prepared_ && current_ && prepared_->frame == current_ && !prepared_->sample.empty()) {
    frame = current_;  // converted ahead, while the board waited for nothing
    sample = std::move(prepared_->sample);
    prepared_.reset();
    ++read_ahead_counts_.samples_used;
  } else {
    frame = TakeCurrentSample(sample);
  }
  if (frame == nullptr)
    return -1;
  const BitmapInfoHeader header = FrameConverter::SampleHeader(*frame->picture, subtype_);
  if (CompressRangeOn(compress_range) && header.bit_count == 16)
    ExpandCompressedRange(sample);
  if (board_ == nullptr)
    return -1;
  const BoardImageRect rect{param_info.sx, param_info.sy, param_info.xlng, param_info.ylng};
  return board_->WriteBMPImg(image_id, rect, header, {}, sample);
}

std::int64_t DSFunction::current_frame_time_us() const {
  if (!current_ || !decoder_)
    return -1;
  return decoder_->FrameTime(current_->index) / 10;  // 100-ns units
}

int DSFunction::SaveFrame(const std::filesystem::path& path) {
  if (!opened_)
    return 0;
  std::vector<std::uint8_t> sample;
  const MovieFramePtr frame = TakeCurrentSample(sample);
  if (frame == nullptr)
    return -1;
  const std::vector<std::uint8_t> contents =
      BuildGrabberCaptureFile(FrameConverter::SampleHeader(*frame->picture, subtype_), sample);
  if (!WriteCaptureFile(path, contents)) {
    const int reason = errno;
    ReportFailure(messages_, MessageIcon::kWarning, reason, string_id::kFileOpenError);
    return -1;
  }
  return 0;
}

}  // namespace lumora
