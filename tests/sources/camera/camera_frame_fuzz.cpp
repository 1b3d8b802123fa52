// Fuzzes the conversion of camera frames: any raw format the converter reads, any size, row
// length and frame length, and any bytes as a JPEG frame. A frame that does not fit its format
// must be refused, never read past.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"

namespace {

constexpr std::uint32_t kFormats[] = {
    lumora::FourCc('Y', 'U', 'Y', 'V'), lumora::FourCc('U', 'Y', 'V', 'Y'),
    lumora::FourCc('B', 'G', 'R', '3'), lumora::FourCc('X', 'R', '2', '4'),
    lumora::FourCc('R', 'G', 'B', 'P'), lumora::FourCc('G', 'R', 'E', 'Y'),
    lumora::FourCc('N', 'V', '1', '2'), lumora::FourCc('Y', 'U', '1', '2'),
    lumora::FourCc('M', 'J', 'P', 'G'),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8)
    return 0;
  const std::uint32_t fourcc = kFormats[data[0] % std::size(kFormats)];
  const std::int32_t width = 1 + data[1] % 96;
  const std::int32_t height = 1 + data[2] % 64;
  const std::int32_t bytes_per_line = data[3] * 4;
  const int video_sub_type = data[4] & 1;
  const lumora::CameraFormat format{width, height, lumora::SubtypeFromPixelFormat(fourcc), fourcc};
  std::unique_ptr<lumora::CameraFrameConverter> converter;
  if (lumora::CameraFrameConverter::Create(format, lumora::GrabberVideoSubtype(video_sub_type),
                                           converter) != 0)
    return 0;
  // The frame in a buffer of exactly its length, so that a read past it is caught.
  const std::vector<std::uint8_t> frame(data + 8, data + size);
  std::vector<std::uint8_t> out(converter->output_size() + lumora::kScalerPadding);
  converter->Convert(lumora::RawFrameView{format, frame, bytes_per_line, 0}, out);
  return 0;
}
