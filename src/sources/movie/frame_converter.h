#pragma once
// Converts decoded pictures into the bitmaps the tool hands on: the grabber's sample in a
// subtype of the VideoSubtypeTable, and the picture the video window paints. The colour
// conversion is the one the ffmpeg command-line tool applies (bicubic swscale, the frame's own
// matrix and range), so an RGB24 sample is byte-identical to `ffmpeg -pix_fmt bgr24`.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sources/common/bitmap_info_header.h"
#include "sources/common/ffmpeg_owners.h"
#include "sources/common/video_subtype_table.h"
#include "sources/common/video_window_port.h"

namespace lumora {

class FrameConverter {
 public:
  FrameConverter();
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Size in bytes of `picture` as a bitmap in `subtype`.
  static std::size_t SampleSize(const AVFrame& picture, const VideoSubtype& subtype);
  static BitmapInfoHeader SampleHeader(const AVFrame& picture, const VideoSubtype& subtype);

  // Writes `picture` into `out` (SampleSize bytes) as bottom-up rows in `subtype`.
  bool ToSample(const AVFrame& picture, const VideoSubtype& subtype, std::span<std::uint8_t> out);
  // The picture as top-down B, G, R rows for painting; null when it cannot be converted.
  std::shared_ptr<const DisplayImage> ToDisplay(const AVFrame& picture);
  // Whether pictures of this pixel format can be converted at all.
  static bool CanConvert(int pixel_format);

 private:
  bool Convert(const AVFrame& picture, int target_format, std::uint8_t* top_row,
               std::int64_t row_step);

  SwsContextPtr scaler_;
  // What the scaler was set up for.
  int source_format_ = -1;
  int target_format_ = -1;
  int width_ = 0;
  int height_ = 0;
  int colorspace_ = -1;
  int color_range_ = -1;
  std::vector<std::uint8_t> scratch_;  // top-down rows before they are turned bottom-up
};

}  // namespace lumora
