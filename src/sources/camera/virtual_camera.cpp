/*
 * Simulates cameras by drawing a test pattern and converting it to the bytes a real device would
 * deliver. A setting string is parsed into specs, AppendVirtualCameras turns these into entries,
 * and an entry's open function builds a VirtualCamera. StartStreaming creates a PatternEncoder for
 * the current format, NextFrame paces the frames by a steady clock and has the encoder produce
 * them, and StopStreaming drops the encoder. Copies of a spec share one unplugged flag, so setting
 * it reaches cameras that are already open.
 */
#include "sources/camera/virtual_camera.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <thread>

#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/test_pattern.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kYuyv = FourCc('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kMjpg = FourCc('M', 'J', 'P', 'G');
constexpr std::uint32_t kBgr24 = FourCc('B', 'G', 'R', '3');

CameraFormat Format(std::uint32_t fourcc, std::int32_t width, std::int32_t height) {
  return CameraFormat{width, height, SubtypeFromPixelFormat(fourcc), fourcc};
}

// Turns the drawn picture into the bytes the device's format would deliver.
class PatternEncoder {
 public:
  // Prepares the buffers for one format and returns 0 or an errno value; it must succeed before
  // Produce is called. JPEG formats go through an encoder, the others through a plain pixel
  // conversion, and a code without a matching pixel format gives EINVAL.
  int Open(const CameraFormat& format) {
    format_ = format;
    bgr_size_ = static_cast<std::size_t>(format.width) * format.height * 3;
    // The spare bytes are there because swscale's vector code may touch memory beyond the last
    // pixel; bgr_size_ leaves them out. A 640 x 480 picture takes 921600 bytes before the padding.
    bgr_.assign(bgr_size_ + kScalerPadding, 0);
    if (format.pixel_format == kMjpg || format.pixel_format == FourCc('J', 'P', 'E', 'G'))
      return OpenJpeg();
    raw_format_ = AvPixelFormatFor(format.pixel_format);
    if (raw_format_ < 0)
      return EINVAL;
    const int size =
        av_image_fill_linesizes(linesizes_, static_cast<AVPixelFormat>(raw_format_), format.width);
    // Alignment 1 packs the rows without gaps, matching the line sizes filled above: YUYV at 640 x
    // 480 has 1280 bytes a row and 614400 in total.
    const int total = av_image_get_buffer_size(static_cast<AVPixelFormat>(raw_format_),
                                               format.width, format.height, 1);
    if (size < 0 || total <= 0)
      return EINVAL;
    raw_size_ = static_cast<std::size_t>(total);
    raw_.assign(raw_size_ + kScalerPadding, 0);
    return 0;
  }

  // Draws frame `number` and hands the device's bytes to `consume`.
  bool Produce(std::uint64_t number, const std::function<void(const RawFrameView&)>& consume) {
    DrawTestPattern(format_.width, format_.height, number, {bgr_.data(), bgr_size_});
    const std::uint8_t* src[4] = {bgr_.data(), nullptr, nullptr, nullptr};
    const int src_linesize[4] = {format_.width * 3, 0, 0, 0};
    // Only OpenJpeg sets encoder_, so its presence selects the JPEG path.
    if (encoder_) {
      AVFrame* frame = frame_.get();
      // The encoder may still hold a reference to the previous picture's data; this gives the
      // frame its own copy before the scaler overwrites it.
      if (av_frame_make_writable(frame) < 0 ||
          !scaler_.Scale(format_.width, format_.height, AV_PIX_FMT_BGR24, src, src_linesize,
                         format_.width, format_.height, frame->format, frame->data,
                         frame->linesize))
        return false;
      // Skipped frames leave gaps in the timestamps, but they keep rising as long as the numbers
      // do.
      frame->pts = static_cast<std::int64_t>(number);
      if (avcodec_send_frame(encoder_.get(), frame) < 0 ||
          avcodec_receive_packet(encoder_.get(), packet_.get()) < 0)
        return false;
      // The packet's memory is released right after the call, so `consume` has to copy what it
      // wants to keep. The stride is 0 because compressed data has no rows.
      consume(RawFrameView{format_, {packet_->data, static_cast<std::size_t>(packet_->size)}, 0});
      av_packet_unref(packet_.get());
      return true;
    }
    std::uint8_t* planes[4] = {};
    av_image_fill_pointers(planes, static_cast<AVPixelFormat>(raw_format_), format_.height,
                           raw_.data(), linesizes_);
    if (!scaler_.Scale(format_.width, format_.height, AV_PIX_FMT_BGR24, src, src_linesize,
                       format_.width, format_.height, raw_format_, planes, linesizes_))
      return false;
    // The view points into raw_, which the next frame overwrites.
    consume(RawFrameView{format_, {raw_.data(), raw_size_}, linesizes_[0], kScalerPadding});
    return true;
  }

 private:
  int OpenJpeg() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr)
      return ENOSYS;
    encoder_.reset(avcodec_alloc_context3(codec));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!encoder_ || !frame_ || !packet_)
      return ENOMEM;
    encoder_->width = format_.width;
    encoder_->height = format_.height;
    encoder_->pix_fmt = AV_PIX_FMT_YUVJ422P;
    encoder_->time_base = AVRational{1, 30};
    // With this flag the encoder works at a fixed quantiser, here 4, instead of aiming at a bit
    // rate. The frame carries the same quality value below.
    encoder_->flags |= AV_CODEC_FLAG_QSCALE;
    encoder_->global_quality = FF_QP2LAMBDA * 4;
    if (avcodec_open2(encoder_.get(), codec, nullptr) < 0)
      return EINVAL;
    // av_frame_get_buffer derives the plane sizes from the format, width and height, so these must
    // be set first.
    frame_->format = encoder_->pix_fmt;
    frame_->width = format_.width;
    frame_->height = format_.height;
    frame_->quality = encoder_->global_quality;
    if (av_frame_get_buffer(frame_.get(), 0) < 0)
      return ENOMEM;
    return 0;
  }

  CameraFormat format_;
  std::vector<std::uint8_t> bgr_;  // the picture, then kScalerPadding spare bytes
  std::size_t bgr_size_ = 0;
  int raw_format_ = -1;
  int linesizes_[4] = {};
  std::vector<std::uint8_t> raw_;  // the device's bytes, then kScalerPadding spare bytes
  std::size_t raw_size_ = 0;
  CodecContextPtr encoder_;
  AVFramePtr frame_;
  PacketPtr packet_;
  CachedScaler scaler_;
};

class VirtualCamera final : public CameraDevice {
 public:
  explicit VirtualCamera(VirtualCameraSpec spec) : spec_(std::move(spec)) {
    // A spec without formats still gets something to stream, though SetFormat then refuses every
    // request.
    current_ = spec_.formats.empty() ? Format(kYuyv, 640, 480) : spec_.formats.front();
  }

  int ListFormats(std::vector<CameraFormat>& formats) override {
    if (gone())
      return ENODEV;
    formats = spec_.formats;
    return 0;
  }

  int SetFormat(const CameraFormat& format) override {
    if (gone())
      return ENODEV;
    // The encoder's buffers are sized for current_, so the format must not change under a running
    // stream.
    if (streaming_)
      return EBUSY;
    if (std::find(spec_.formats.begin(), spec_.formats.end(), format) == spec_.formats.end())
      return EINVAL;
    current_ = format;
    return 0;
  }

  int CurrentFormat(CameraFormat& format) override {
    if (gone())
      return ENODEV;
    format = current_;
    return 0;
  }

  int StartStreaming() override {
    if (gone())
      return ENODEV;
    // A new encoder for each start picks up the current format; if it fails to open, the camera
    // stays without one.
    encoder_ = std::make_unique<PatternEncoder>();
    if (const int opened = encoder_->Open(current_); opened != 0) {
      encoder_.reset();
      return opened;
    }
    start_ = Clock::now();
    next_number_ = 0;
    streaming_ = true;
    return 0;
  }

  // Frame n is due at start_ plus n periods, so delays in single calls do not add up. Frame 0 is
  // due at once. A frame that cannot be produced gives EIO, and its number is used up all the
  // same.
  int NextFrame(std::chrono::milliseconds timeout,
                const std::function<void(const RawFrameView&)>& consume) override {
    if (gone())
      return ENODEV;
    if (!streaming_)
      return EINVAL;
    // Whole microseconds: 30 frames a second give 33333. Rates below 1 count as 1, which avoids a
    // division by zero.
    const auto period = std::chrono::microseconds(1000000 / std::max(1, spec_.frames_per_second));
    // A slow consumer skips frames, as a real camera's driver would drop them.
    const auto elapsed = Clock::now() - start_;
    // If the consumer returns 100 ms after the start wanting frame 1, 100 ms / 33333 us gives 3,
    // so frames 1 and 2 are skipped. The maximum keeps a frame already delivered from being
    // repeated within its period.
    next_number_ =
        std::max<std::uint64_t>(next_number_, static_cast<std::uint64_t>(elapsed / period));
    const auto due = start_ + period * static_cast<std::int64_t>(next_number_);
    // The frame comes too late for this call: the whole timeout is waited out, as a real wait
    // would, and the number is kept for the next call.
    if (due > Clock::now() + timeout) {
      std::this_thread::sleep_for(timeout);
      return ETIMEDOUT;
    }
    std::this_thread::sleep_until(due);
    // The camera may have been unplugged during the sleep.
    if (gone())
      return ENODEV;
    const std::uint64_t number = next_number_++;
    return encoder_->Produce(number, consume) ? 0 : EIO;
  }

  void StopStreaming() override {
    streaming_ = false;
    encoder_.reset();
  }

 private:
  // The flag can be set from another thread, so it is read afresh at each check and never cached.
  bool gone() const { return spec_.unplugged && spec_.unplugged->load(); }

  VirtualCameraSpec spec_;
  CameraFormat current_;
  bool streaming_ = false;
  std::unique_ptr<PatternEncoder> encoder_;
  Clock::time_point start_;
  std::uint64_t next_number_ = 0;
};

}  // namespace

// The order of the formats matters: the first, YUYV at 640 x 480, is the one a newly opened camera
// has.
VirtualCameraSpec StandardVirtualCamera(int number) {
  VirtualCameraSpec spec;
  spec.name = "Lumora2 Virtual Camera " + std::to_string(number);
  spec.formats = {
      Format(kYuyv, 640, 480),   Format(kYuyv, 320, 240),  Format(kYuyv, 1280, 720),
      Format(kYuyv, 1920, 1080), Format(kYuyv, 160, 120),  Format(kYuyv, 800, 600),
      Format(kMjpg, 1280, 720),  Format(kMjpg, 640, 480),  Format(kMjpg, 1920, 1080),
      Format(kBgr24, 640, 480),  Format(kBgr24, 320, 240),
  };
  return spec;
}

VirtualCameraSpec LimitsVirtualCamera() {
  VirtualCameraSpec spec;
  spec.name = "Lumora2 Virtual Camera (limits)";
  // Widths run from 160 to 1760 in steps of 16, with heights from 120 to 1320, giving 101 distinct
  // sizes.
  for (int i = 0; i <= 100; ++i) {
    const std::int32_t width = 160 + 16 * i;
    spec.formats.push_back(Format(kYuyv, width, width * 3 / 4 / 2 * 2));
  }
  const std::uint32_t others[] = {
      kMjpg,
      kBgr24,
      FourCc('U', 'Y', 'V', 'Y'),
      FourCc('Y', 'V', 'Y', 'U'),
      FourCc('X', 'R', '2', '4'),
      FourCc('A', 'R', '2', '4'),
      FourCc('R', 'G', 'B', 'P'),
      FourCc('R', 'G', 'B', 'O'),
      FourCc('G', 'R', 'E', 'Y'),
      FourCc('N', 'V', '1', '2'),
      FourCc('N', 'V', '2', '1'),
      FourCc('Y', 'U', '1', '2'),
      FourCc('4', '2', '2', 'P'),
      FourCc('Y', '4', '1', 'P'),
      FourCc('Y', 'V', '1', '2'),
      FourCc('N', 'V', '1', '6'),  // the 17th code: more than the table holds
  };
  for (std::uint32_t fourcc : others)
    spec.formats.push_back(Format(fourcc, 320, 240));
  return spec;
}

// Numbering runs on across items: "2, limits,1" gives standard cameras 1 and 2, the limits camera,
// then standard camera 3.
std::vector<VirtualCameraSpec> VirtualCamerasFromSetting(std::string_view value) {
  constexpr int kMaxPerItem = 16;
  std::vector<VirtualCameraSpec> specs;
  int standard_number = 0;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    // Each round removes one item; after the last one value becomes empty and ends the loop.
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    while (!item.empty() && item.front() == ' ')
      item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ')
      item.remove_suffix(1);
    if (item == "limits") {
      specs.push_back(LimitsVirtualCamera());
      continue;
    }
    int count = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), count);
    // The whole item must be a positive number, so "2x", "0", an empty item and a number too large
    // for int are all skipped.
    if (error != std::errc() || end != item.data() + item.size() || count <= 0)
      continue;
    // The cap limits one item, not the sum: "40" gives 16 cameras, "16,16" gives 32.
    for (int i = 0; i < std::min(count, kMaxPerItem); ++i)
      specs.push_back(StandardVirtualCamera(++standard_number));
  }
  return specs;
}

std::unique_ptr<CameraDevice> OpenVirtualCamera(const VirtualCameraSpec& spec) {
  return std::make_unique<VirtualCamera>(spec);
}

// The position in the list is part of the id, so equal names stay distinct: the first standard
// camera gets "virtual:1:Lumora2 Virtual Camera 1".
void AppendVirtualCameras(const std::vector<VirtualCameraSpec>& specs, CameraEntries& entries) {
  int number = 0;
  for (const VirtualCameraSpec& spec : specs) {
    // Virtual cameras are what the variable lists, so their place in it names them.
    entries.push_back(CameraEntry{spec.name,
                                  [spec](int& error) -> std::unique_ptr<CameraDevice> {
                                    // The entry holds its own copy of the spec, but the flag
                                    // behind the pointer is shared, so unplugging also makes later
                                    // opens fail.
                                    if (spec.unplugged && spec.unplugged->load()) {
                                      error = ENODEV;
                                      return nullptr;
                                    }
                                    error = 0;
                                    return OpenVirtualCamera(spec);
                                  },
                                  "virtual:" + std::to_string(++number) + ":" + spec.name});
  }
}

}  // namespace lumora
