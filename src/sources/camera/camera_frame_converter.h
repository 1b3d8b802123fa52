#pragma once
// Turns a device's frames into what the grabber delivers: RGB24 or YUY2 bitmaps with rows
// bottom-up (each row padded to 4 bytes), as every bitmap with a positive height is read by the
// board library and by BMP readers. Compressed devices (MJPG) are decoded first. Used on the
// capture thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sources/camera/camera_device.h"
#include "sources/common/bitmap_info_header.h"
#include "sources/common/ffmpeg_owners.h"
#include "sources/common/video_subtype_table.h"

namespace lumora {

// The scaler's vector code may read and write a few bytes past the end of a picture, so every
// buffer it touches that this code allocates carries this many spare bytes at its end.
inline constexpr std::size_t kScalerPadding = 64;

// Reuses one scaling context for as long as the geometry and formats stay the same. Full-range
// ("J") YUV formats are handled as their plain forms with the full range set explicitly.
class CachedScaler {
 public:
  // Scales a source image into a destination image; false when the context cannot be made.
  bool Scale(int src_width, int src_height, int src_format, const std::uint8_t* const src_data[4],
             const int src_linesize[4], int dst_width, int dst_height, int dst_format,
             std::uint8_t* const dst_data[4], const int dst_linesize[4]);

 private:
  struct Key {
    int src_width, src_height, src_format, dst_width, dst_height, dst_format;
    bool operator==(const Key&) const = default;
  };
  SwsContextPtr context_;
  Key key_{};
};

class CameraFrameConverter {
 public:
  struct Passkey {
    explicit Passkey() = default;
  };
  explicit CameraFrameConverter(Passkey);
  ~CameraFrameConverter();
  CameraFrameConverter(const CameraFrameConverter&) = delete;
  CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

  // 0 with `converter` set, or -1 when this input cannot be turned into that output.
  static int Create(const CameraFormat& input, const VideoSubtype& output,
                    std::unique_ptr<CameraFrameConverter>& converter);

  const BitmapInfoHeader& output_header() const { return header_; }
  std::size_t output_size() const { return header_.size_image; }

  // Fills the first output_size() bytes of `out`, which must have kScalerPadding more.
  // False for a frame that is short or cannot be decoded.
  bool Convert(const RawFrameView& frame, std::span<std::uint8_t> out);

 private:
  struct Codec;

  CameraFormat input_;
  int input_av_format_ = -1;  // AVPixelFormat of a raw input; -1 for a compressed one
  int output_av_format_ = -1;
  BitmapInfoHeader header_;
  std::unique_ptr<Codec> codec_;
  std::vector<std::uint8_t> padded_input_;  // a raw frame without room for the scaler's reads
  CachedScaler scaler_;
};

// Top-down 32-bit B, G, R, X pixels of a grabber sample (whose buffer has kScalerPadding
// spare bytes), for painting; `out` gets width * height * 4 bytes and the padding. False when
// the sample does not match its header.
class SamplePreviewConverter {
 public:
  bool ToBgrx(const BitmapInfoHeader& header, std::span<const std::uint8_t> sample,
              std::vector<std::uint8_t>& out);

 private:
  CachedScaler scaler_;
};

// The AVPixelFormat that holds a V4L2 raw format, or -1 (compressed or unknown).
int AvPixelFormatFor(std::uint32_t v4l2_fourcc);

// Whether frames of this V4L2 format can be converted (raw formats of AvPixelFormatFor, MJPG).
bool ConverterTakes(std::uint32_t v4l2_fourcc);

}  // namespace lumora
