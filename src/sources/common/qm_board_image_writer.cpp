/*
 * Turns one bitmap write into a call of the board library's C function, packing the header and
 * colour table into one local buffer. The device handle is asked for at each write rather than
 * stored, and the library's result is returned unchanged.
 */
#include "sources/common/qm_board_image_writer.h"

#include <algorithm>
#include <array>

namespace lumora {

std::int32_t QmBoardImageWriter::WriteBMPImg(std::int32_t image_id,
                                             std::optional<BoardImageRect> rect,
                                             const BitmapInfoHeader& header,
                                             std::span<const std::uint8_t> colours,
                                             std::span<const std::uint8_t> bits) {
  // Refused before the copy, since the buffer below has room for 256 colours and no more.
  if (colours.size() > kMaxColourBytes)
    return -1;
  // The library takes the header's 40 little-endian bytes, the colour table right after them,
  // and the rectangle as four words.
  std::array<std::uint8_t, BitmapInfoHeader::kSize + kMaxColourBytes> header_bytes{};
  const BitmapInfoHeader::Bytes head = header.ToBytes();
  std::copy(head.begin(), head.end(), header_bytes.begin());
  // A table of 16 colours fills bytes 40 to 103; the rest stays zero.
  std::copy(colours.begin(), colours.end(), header_bytes.begin() + BitmapInfoHeader::kSize);
  std::int32_t words[4] = {};
  if (rect) {
    words[0] = rect->sx;
    words[1] = rect->sy;
    words[2] = rect->xlng;
    words[3] = rect->ylng;
  }
  // Without a rectangle the library gets a null pointer, not four zeros.
  return ::WriteBMPImg(device_(), image_id, rect ? words : nullptr, bits.data(),
                       header_bytes.data(), 0);
}

}  // namespace lumora
