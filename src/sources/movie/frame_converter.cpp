/*
 * Turns decoded pictures into two kinds of bitmap through one shared swscale step. `ToSample`
 * converts into a reused scratch buffer and then copies the rows bottom-up into the caller's
 * buffer, while `ToDisplay` converts straight into a new top-down image. Both go through
 * `Convert`, which keeps its scaler between calls and rebuilds it when the picture's layout or
 * colour description, or the target format, changes. Scaler and scratch buffer are unguarded state
 * of the object, so one converter serves one thread at a time.
 */
#include "sources/movie/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace lumora {
namespace {

// Some swscale code paths store a few bytes past the end of the last row.
constexpr std::size_t kWriteSlack = 64;

// Row size of FFmpeg's own frame buffers.
std::size_t AlignedRowSize(std::size_t bytes) {
  // Rounds up to a multiple of 64: 15 bytes become 64, 5760 stay 5760.
  return (bytes + 63) / 64 * 64;
}

int TargetFormat(const VideoSubtype& subtype) {
  return subtype.bit_count == 16 ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_BGR24;
}

}  // namespace

FrameConverter::FrameConverter() = default;
FrameConverter::~FrameConverter() = default;

bool FrameConverter::CanConvert(int pixel_format) {
  return sws_isSupportedInput(static_cast<AVPixelFormat>(pixel_format)) > 0;
}

BitmapInfoHeader FrameConverter::SampleHeader(const AVFrame& picture, const VideoSubtype& subtype) {
  return SubtypeBitmapHeader(subtype, picture.width, picture.height);
}

std::size_t FrameConverter::SampleSize(const AVFrame& picture, const VideoSubtype& subtype) {
  return static_cast<std::size_t>(BitmapInfoHeader::Stride(picture.width, subtype.bit_count) *
                                  std::max(picture.height, 0));
}

bool FrameConverter::Convert(const AVFrame& picture, int target_format, std::uint8_t* top_row,
                             std::int64_t row_step) {
  if (picture.width <= 0 || picture.height <= 0)
    return false;
  // A null scaler counts as a changed setup, so after a failed creation the next call tries again,
  // whatever the fields below still hold.
  const bool same_setup = scaler_ && source_format_ == picture.format &&
                          target_format_ == target_format && width_ == picture.width &&
                          height_ == picture.height && colorspace_ == picture.colorspace &&
                          color_range_ == picture.color_range;
  if (!same_setup) {
    scaler_.reset(sws_getContext(picture.width, picture.height,
                                 static_cast<AVPixelFormat>(picture.format), picture.width,
                                 picture.height, static_cast<AVPixelFormat>(target_format),
                                 SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_)
      return false;
    // The frame's own matrix and range, chosen as the command-line tool's scale filter does.
    int* inverse_table = nullptr;
    int* table = nullptr;
    int source_full = 0;
    int target_full = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    sws_getColorspaceDetails(scaler_.get(), &inverse_table, &source_full, &table, &target_full,
                             &brightness, &contrast, &saturation);
    int colorspace = picture.colorspace;
    // swscale has no matrix of its own for 0 (RGB), 8 (YCgCo) or values above 10; these get the
    // BT.601 one.
    if (colorspace < 1 || colorspace > 10 || colorspace == 8)
      colorspace = AVCOL_SPC_BT470BG;
    const int* coefficients = sws_getCoefficients(colorspace);
    // A picture that doesn't state its range keeps the one swscale has just reported for the
    // source.
    if (picture.color_range != AVCOL_RANGE_UNSPECIFIED)
      source_full = picture.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Target range, brightness, contrast and saturation go back as they were read; only the matrix
    // and the source range are replaced.
    sws_setColorspaceDetails(scaler_.get(), coefficients, source_full, coefficients, target_full,
                             brightness, contrast, saturation);
    source_format_ = picture.format;
    target_format_ = target_format;
    width_ = picture.width;
    height_ = picture.height;
    colorspace_ = picture.colorspace;
    color_range_ = picture.color_range;
  }
  // Both target formats are packed, so only the first plane is used.
  std::uint8_t* planes[4] = {top_row, nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(row_step), 0, 0, 0};
  return sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes,
                   strides) == picture.height;
}

bool FrameConverter::ToSample(const AVFrame& picture, const VideoSubtype& subtype,
                              std::span<std::uint8_t> out) {
  const std::size_t size = SampleSize(picture, subtype);
  // A larger buffer is accepted, and the bytes past `size` stay untouched.
  if (size == 0 || out.size() < size)
    return false;
  const auto stride =
      static_cast<std::size_t>(BitmapInfoHeader::Stride(picture.width, subtype.bit_count));
  const std::size_t used = static_cast<std::size_t>(picture.width) * subtype.bit_count / 8;
  // swscale's vector code converts whole blocks of pixels and needs rows as aligned as FFmpeg's
  // own frames; the rows are turned bottom-up and packed to 4 bytes afterwards.
  const std::size_t scratch_stride = AlignedRowSize(used);
  const auto rows = static_cast<std::size_t>(picture.height);
  scratch_.resize(scratch_stride * rows + kWriteSlack);
  if (!Convert(picture, TargetFormat(subtype), scratch_.data(),
               static_cast<std::int64_t>(scratch_stride)))
    return false;
  for (std::size_t row = 0; row < rows; ++row) {
    // Of three rows, scratch row 0 lands in output row 2 and row 2 in row 0.
    std::uint8_t* target = out.data() + (rows - 1 - row) * stride;
    std::memcpy(target, scratch_.data() + row * scratch_stride, used);
    // Five pixels at 24 bits use 15 bytes of a 16-byte row; zeroing the last keeps equal pictures
    // byte-identical.
    std::memset(target + used, 0, stride - used);
  }
  return true;
}

std::shared_ptr<const DisplayImage> FrameConverter::ToDisplay(const AVFrame& picture) {
  // A new image for each call, since callers may still hold earlier ones.
  auto image = std::make_shared<DisplayImage>();
  image->width = picture.width;
  image->height = picture.height;
  image->stride =
      static_cast<std::int32_t>(AlignedRowSize(static_cast<std::size_t>(picture.width) * 3));
  // `pixels` is longer than the picture by the slack, so readers must go by stride and height, not
  // by its size.
  image->pixels.resize(static_cast<std::size_t>(image->stride) *
                           static_cast<std::size_t>(std::max(picture.height, 0)) +
                       kWriteSlack);
  if (!Convert(picture, AV_PIX_FMT_BGR24, image->pixels.data(), image->stride))
    return nullptr;
  return image;
}

}  // namespace lumora
