#include "sources/common/qm_board_image_writer.h"

namespace lumora {

std::int32_t QmBoardImageWriter::WriteBMPImg(std::int32_t image_id,
                                             std::optional<BoardImageRect> rect,
                                             const BitmapInfoHeader& header,
                                             std::span<const std::uint8_t> bits) {
  // The library takes the header's 40 little-endian bytes and the rectangle as four words.
  const BitmapInfoHeader::Bytes header_bytes = header.ToBytes();
  std::int32_t words[4] = {};
  if (rect) {
    words[0] = rect->sx;
    words[1] = rect->sy;
    words[2] = rect->xlng;
    words[3] = rect->ylng;
  }
  return ::WriteBMPImg(device_(), image_id, rect ? words : nullptr, bits.data(),
                       header_bytes.data(), 0);
}

}  // namespace lumora
