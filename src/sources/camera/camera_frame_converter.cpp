/*
 * Turns captured frames into bottom-up bitmaps, and such bitmaps into top-down preview pixels,
 * both through libswscale. Create settles what depends on the formats: the raw layout or an MJPEG
 * decoder, the output layout and the header. Convert then collects plane pointers and line sizes,
 * from the decoded picture or from the frame's own bytes, and both paths end in one Scale call.
 * The scaling context, the decoder and the padding buffers are kept from frame to frame, so a
 * converter must not be used by two threads at once.
 */
#include "sources/camera/camera_frame_converter.h"

#include "sources/common/frame_bitmap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "sources/camera/camera_pixel_formats.h"

namespace lumora {
namespace {

// The plain YUV form of a full-range ("J") format, which the scaler wants instead, and whether
// the format's values span the full range.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& full_range) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      full_range = true;
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      full_range = true;
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      full_range = true;
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      full_range = true;
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      full_range = true;
      return AV_PIX_FMT_YUV411P;
    // A grey camera's 0 is black and its largest value white.
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_GRAY10LE:
    case AV_PIX_FMT_GRAY12LE:
    case AV_PIX_FMT_GRAY16LE:
      full_range = true;
      return format;
    default:
      full_range = false;
      return format;
  }
}

// Both codes go to the same decoder. The raw table has a row for neither, so AvPixelFormatFor
// returns -1 for them.
bool IsMjpeg(std::uint32_t fourcc) {
  return fourcc == FourCc('M', 'J', 'P', 'G') || fourcc == FourCc('J', 'P', 'E', 'G');
}

}  // namespace

int AvPixelFormatFor(std::uint32_t v4l2_fourcc) {
  struct Row {
    std::uint32_t v4l2;
    AVPixelFormat av;
  };
  // Two codes may share a layout: XR24 and BGR4 both become BGR0, whose fourth byte is ignored.
  // YU12 maps to AV_PIX_FMT_YUV420P, whose value is 0, so callers must test the result for >= 0
  // and not for non-zero.
  static constexpr Row kRows[] = {
      {FourCc('Y', 'U', 'Y', 'V'), AV_PIX_FMT_YUYV422},
      {FourCc('U', 'Y', 'V', 'Y'), AV_PIX_FMT_UYVY422},
      {FourCc('Y', 'V', 'Y', 'U'), AV_PIX_FMT_YVYU422},
      {FourCc('B', 'G', 'R', '3'), AV_PIX_FMT_BGR24},
      {FourCc('R', 'G', 'B', '3'), AV_PIX_FMT_RGB24},
      {FourCc('X', 'R', '2', '4'), AV_PIX_FMT_BGR0},
      {FourCc('B', 'G', 'R', '4'), AV_PIX_FMT_BGR0},
      {FourCc('A', 'R', '2', '4'), AV_PIX_FMT_BGRA},
      {FourCc('R', 'G', 'B', 'P'), AV_PIX_FMT_RGB565LE},
      {FourCc('R', 'G', 'B', 'O'), AV_PIX_FMT_RGB555LE},
      {FourCc('G', 'R', 'E', 'Y'), AV_PIX_FMT_GRAY8},
      {FourCc('Y', '1', '0', ' '), AV_PIX_FMT_GRAY10LE},
      {FourCc('Y', '1', '2', ' '), AV_PIX_FMT_GRAY12LE},
      {FourCc('Y', '1', '6', ' '), AV_PIX_FMT_GRAY16LE},
      {FourCc('B', 'A', '8', '1'), AV_PIX_FMT_BAYER_BGGR8},
      {FourCc('G', 'B', 'R', 'G'), AV_PIX_FMT_BAYER_GBRG8},
      {FourCc('G', 'R', 'B', 'G'), AV_PIX_FMT_BAYER_GRBG8},
      {FourCc('R', 'G', 'G', 'B'), AV_PIX_FMT_BAYER_RGGB8},
      {FourCc('N', 'V', '1', '2'), AV_PIX_FMT_NV12},
      {FourCc('N', 'V', '2', '1'), AV_PIX_FMT_NV21},
      {FourCc('Y', 'U', '1', '2'), AV_PIX_FMT_YUV420P},
      {FourCc('4', '2', '2', 'P'), AV_PIX_FMT_YUV422P},
  };
  for (const Row& row : kRows) {
    if (row.v4l2 == v4l2_fourcc)
      return row.av;
  }
  return -1;
}

bool ConverterTakes(std::uint32_t v4l2_fourcc) {
  return AvPixelFormatFor(v4l2_fourcc) >= 0 || IsMjpeg(v4l2_fourcc);
}

bool CachedScaler::Scale(int src_width, int src_height, int src_format,
                         const std::uint8_t* const src_data[4], const int src_linesize[4],
                         int dst_width, int dst_height, int dst_format,
                         std::uint8_t* const dst_data[4], const int dst_linesize[4]) {
  // The key holds the formats as the caller gave them, before PlainFormat. YUVJ420P and YUV420P
  // have the same plain form but need different range settings, so they must not share a context.
  const Key key{src_width, src_height, src_format, dst_width, dst_height, dst_format};
  if (!context_ || !(key == key_)) {
    bool src_full_range = false;
    bool dst_full_range = false;
    const AVPixelFormat src = PlainFormat(static_cast<AVPixelFormat>(src_format), src_full_range);
    const AVPixelFormat dst = PlainFormat(static_cast<AVPixelFormat>(dst_format), dst_full_range);
    context_.reset(sws_getContext(src_width, src_height, src, dst_width, dst_height, dst,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
    // A failed creation leaves context_ empty, and the test above then tries again on the next
    // call, whatever key_ still holds.
    if (!context_)
      return false;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // The plain form no longer says that the values span the full range, so the range is set here.
    // Without it, luma of 0 to 255 would be read as 16 to 235 and the picture would gain contrast
    // and clip. Brightness 0 with contrast and saturation at 1 << 16 (1.0 in 16.16 fixed point)
    // changes nothing else.
    sws_setColorspaceDetails(context_.get(), coefficients, src_full_range ? 1 : 0, coefficients,
                             dst_full_range ? 1 : 0, 0, 1 << 16, 1 << 16);
    key_ = key;
  }
  // sws_scale returns the number of rows written, so zero or a negative value is a failure.
  return sws_scale(context_.get(), src_data, src_linesize, 0, src_height, dst_data, dst_linesize) >
         0;
}

// Exists only for a compressed input; a set codec_ is what makes Convert decode first.
struct CameraFrameConverter::Codec {
  CodecContextPtr context;
  AVFramePtr frame;
  PacketPtr packet;
  std::vector<std::uint8_t> padded;  // the decoder reads a little past the end of its input
};

CameraFrameConverter::CameraFrameConverter(Passkey) {}
// Defined here, where Codec is complete, because unique_ptr cannot delete the type that the header
// only declares.
CameraFrameConverter::~CameraFrameConverter() = default;

// The caller's pointer is assigned only at the very end, so a failed call leaves it as it was.
int CameraFrameConverter::Create(const CameraFormat& input, const VideoSubtype& output,
                                 std::unique_ptr<CameraFrameConverter>& converter) {
  // The frame-size limit of every source.
  if (!FrameSizeAllowed(input.width, input.height))
    return -1;
  auto made = std::make_unique<CameraFrameConverter>(Passkey{});
  made->input_ = input;
  made->input_av_format_ = AvPixelFormatFor(input.pixel_format);
  if (made->input_av_format_ < 0) {
    if (!IsMjpeg(input.pixel_format))
      return -1;
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (decoder == nullptr)
      return -1;
    auto codec = std::make_unique<Codec>();
    codec->context.reset(avcodec_alloc_context3(decoder));
    codec->frame.reset(av_frame_alloc());
    codec->packet.reset(av_packet_alloc());
    if (!codec->context || !codec->frame || !codec->packet)
      return -1;
    // A compressed frame may claim any size: the decoder refuses one beyond the limit before
    // it allocates.
    codec->context->max_pixels = kMaxFramePixels;
    if (avcodec_open2(codec->context.get(), decoder, nullptr) < 0)
      return -1;
    made->codec_ = std::move(codec);
  }
  // The compression alone picks the pixel layout. The scaler then writes 3 or 2 bytes per pixel,
  // so output.bit_count has to be 24 or 16 to match.
  const bool rgb = output.compression == kCompressionRgb;
  made->output_av_format_ = rgb ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUYV422;
  BitmapInfoHeader& header = made->header_;
  header.width = input.width;
  header.height = input.height;
  header.bit_count = output.bit_count;
  header.compression = output.compression;
  // Rows are padded to 4 bytes: 641 pixels of RGB24 hold 1923 bytes and take 1924, so 480 such
  // rows make 923520 bytes.
  header.size_image = static_cast<std::uint32_t>(
      BitmapInfoHeader::Stride(input.width, output.bit_count) * input.height);
  converter = std::move(made);
  return 0;
}

bool CameraFrameConverter::Convert(const RawFrameView& frame, std::span<std::uint8_t> out) {
  if (out.size() < output_size() + kScalerPadding)
    return false;
  const std::uint8_t* src_data[4] = {};
  int src_linesize[4] = {};
  int src_width = input_.width;
  int src_height = input_.height;
  int src_format = input_av_format_;

  if (codec_) {
    Codec& codec = *codec_;
    // The copy makes room for the zeroed padding that libavcodec requires after its input. The
    // vector keeps its capacity, so a steady stream soon stops allocating.
    codec.padded.assign(frame.bytes.begin(), frame.bytes.end());
    codec.padded.resize(frame.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    codec.packet->data = codec.padded.data();
    codec.packet->size = static_cast<int>(frame.bytes.size());
    const int sent = avcodec_send_packet(codec.context.get(), codec.packet.get());
    // The packet only borrowed the vector's memory. libavcodec copies the data of a packet that
    // has no reference-counted buffer, so the pointer can be dropped at once and does not dangle
    // when the vector next grows.
    codec.packet->data = nullptr;
    codec.packet->size = 0;
    // JPEG pictures do not depend on each other, so one packet should yield its picture right
    // away; a decoder that has none to give counts as a failed frame.
    if (sent < 0 || avcodec_receive_frame(codec.context.get(), codec.frame.get()) < 0)
      return false;
    for (int i = 0; i < 4; ++i) {
      src_data[i] = codec.frame->data[i];
      src_linesize[i] = codec.frame->linesize[i];
    }
    // Size and format come from the picture itself, not from input_. If they differ from what the
    // device announced, the scaler stretches the picture to the header's size.
    src_width = codec.frame->width;
    src_height = codec.frame->height;
    src_format = codec.frame->format;
    // A decoder may mark full range on a plain format instead of using a "J" one.
    if (codec.frame->color_range == AVCOL_RANGE_JPEG) {
      // Going back to the "J" form makes PlainFormat report full range, and gives the scaler a key
      // that differs from that of a limited-range picture.
      if (src_format == AV_PIX_FMT_YUV420P)
        src_format = AV_PIX_FMT_YUVJ420P;
      else if (src_format == AV_PIX_FMT_YUV422P)
        src_format = AV_PIX_FMT_YUVJ422P;
      else if (src_format == AV_PIX_FMT_YUV444P)
        src_format = AV_PIX_FMT_YUVJ444P;
    }
  } else {
    const auto format = static_cast<AVPixelFormat>(input_av_format_);
    if (av_image_fill_linesizes(src_linesize, format, input_.width) < 0)
      return false;
    // A device may pad its rows; the other planes scale with the first one.
    if (frame.bytes_per_line > src_linesize[0] && src_linesize[0] > 0) {
      // YU12 at width 640 with 704 bytes per line: 640, 320 and 320 become 704, 352 and 352. The
      // tight size needs its own copy because the loop overwrites src_linesize[0]. The product is
      // taken in 64 bits so that it cannot overflow.
      const int padded = frame.bytes_per_line;
      const int tight = src_linesize[0];
      for (int& linesize : src_linesize)
        linesize = static_cast<int>(static_cast<std::int64_t>(linesize) * padded / tight);
    }
    const std::uint8_t* base = frame.bytes.data();
    if (frame.spare_bytes < kScalerPadding) {
      // Too few readable bytes follow the picture for the scaler's reads, so it works on a copy
      // with room at the end.
      padded_input_.resize(frame.bytes.size() + kScalerPadding);
      std::copy(frame.bytes.begin(), frame.bytes.end(), padded_input_.begin());
      base = padded_input_.data();
    }
    std::uint8_t* planes[4] = {};
    // Only computes addresses; nothing is written through the cast pointer. The result is the byte
    // count of all planes, row padding included: 640x480 YUYV without padding needs 1280 * 480 =
    // 614400. A shorter frame is refused before the scaler can read beyond it.
    const int needed = av_image_fill_pointers(planes, format, input_.height,
                                              const_cast<std::uint8_t*>(base), src_linesize);
    if (needed < 0 || static_cast<std::size_t>(needed) > frame.bytes.size())
      return false;
    for (int i = 0; i < 4; ++i)
      src_data[i] = planes[i];
  }

  const int stride = static_cast<int>(BitmapInfoHeader::Stride(header_.width, header_.bit_count));
  // Bottom-up: the first row written is the last row of the buffer.
  std::uint8_t* dst_data[4] = {
      out.data() + static_cast<std::ptrdiff_t>(header_.height - 1) * stride, nullptr, nullptr,
      nullptr};
  // A negative line size makes the scaler step backwards: with 480 rows of 1924 bytes it starts at
  // byte 479 * 1924 = 921596 and writes its last row at byte 0.
  const int dst_linesize[4] = {-stride, 0, 0, 0};
  return scaler_.Scale(src_width, src_height, src_format, src_data, src_linesize, header_.width,
                       header_.height, output_av_format_, dst_data, dst_linesize);
}

bool SamplePreviewConverter::ToBgrx(const BitmapInfoHeader& header,
                                    std::span<const std::uint8_t> sample,
                                    std::vector<std::uint8_t>& out) {
  // Takes just the two layouts that Create sets up; the bit count must agree with the compression,
  // since it decides the stride below.
  const bool rgb = header.compression == kCompressionRgb && header.bit_count == 24;
  const bool yuy2 = header.compression == kFourCcYuy2 && header.bit_count == 16;
  if ((!rgb && !yuy2) || header.width <= 0 || header.height <= 0)
    return false;
  const std::int64_t stride = BitmapInfoHeader::Stride(header.width, header.bit_count);
  // Must come before the pointer to the last row is formed, which would otherwise lie outside a
  // short sample.
  if (static_cast<std::int64_t>(sample.size()) < stride * header.height)
    return false;
  const std::uint8_t* src_data[4] = {sample.data() + (header.height - 1) * stride, nullptr, nullptr,
                                     nullptr};
  // Reading from the last stored row backwards turns the bottom-up sample into top-down output.
  const int src_linesize[4] = {-static_cast<int>(stride), 0, 0, 0};
  // Both factors are widened first, so the product is not computed in int.
  out.resize(static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height) * 4 +
             kScalerPadding);
  std::uint8_t* dst_data[4] = {out.data(), nullptr, nullptr, nullptr};
  const int dst_linesize[4] = {header.width * 4, 0, 0, 0};
  return scaler_.Scale(header.width, header.height, rgb ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUYV422,
                       src_data, src_linesize, header.width, header.height, AV_PIX_FMT_BGR0,
                       dst_data, dst_linesize);
}

}  // namespace lumora
