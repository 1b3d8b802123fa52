/*
 * Turns a bottom-up frame into the header, colour table and rows that a board image write takes.
 * WriteListFrame checks the frame, has BuildListFrameHeader make the header block, writes, and
 * notifies the board only after a write that returned 0.
 */
#include "serving/list_frame_writer.h"

#include <algorithm>

#include "sources/common/bitmap_info_header.h"

namespace lumora {

ListFrameHeader BuildListFrameHeader(const FrameBitmap& frame) {
  ListFrameHeader bytes{};
  BitmapInfoHeader header;
  header.width = frame.width;
  header.height = frame.height;
  header.planes = 1;
  header.bit_count = frame.bits_per_pixel;
  header.compression = kCompressionRgb;
  // Multiplied in 64 bits, then narrowed to the header's 32-bit field.
  header.size_image = static_cast<std::uint32_t>(static_cast<std::int64_t>(frame.stride) *
                                                 static_cast<std::int64_t>(frame.height));
  const BitmapInfoHeader::Bytes head = header.ToBytes();
  std::copy(head.begin(), head.end(), bytes.begin());
  std::uint32_t used = 0;
  if (frame.bits_per_pixel == 1)
    used = 2;
  else if (frame.bits_per_pixel == 8)
    used = 256;
  std::uint8_t* table = bytes.data() + BitmapInfoHeader::kSize;
  for (std::uint32_t i = 0; i < used; ++i) {
    // 1 bit: entry 1 is white; 8 bits: entry i is grey i. Stored blue, green, red, reserved.
    const auto grey = static_cast<std::uint8_t>(used == 2 ? i * 255 : i);
    // The fourth byte of each entry stays zero from the initialisation of the array.
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = grey;
  }
  return bytes;
}

std::int32_t WriteListFrame(BoardImageWriter& writer, BoardLink& board, const FrameBitmap& frame,
                            std::int32_t image_id) {
  const std::int64_t rows_bytes =
      static_cast<std::int64_t>(frame.stride) * static_cast<std::int64_t>(frame.height);
  // The span over the pixels below relies on this check: a stride of 640 with 480 rows needs at
  // least 307200 bytes in the frame.
  if (frame.width <= 0 || frame.height <= 0 || rows_bytes <= 0 ||
      static_cast<std::int64_t>(frame.pixels.size()) < rows_bytes)
    return -1;
  const ListFrameHeader bytes = BuildListFrameHeader(frame);
  const BitmapInfoHeader header =
      BitmapInfoHeader::FromBytes(std::span<const std::uint8_t, BitmapInfoHeader::kSize>(
          bytes.data(), BitmapInfoHeader::kSize));
  // The frame already holds its rows bottom-up, as the board takes them.
  std::int32_t result = writer.WriteBMPImg(
      image_id, std::nullopt, header, std::span(bytes).subspan(BitmapInfoHeader::kSize),
      std::span(frame.pixels.data(), static_cast<std::size_t>(rows_bytes)));
  // A failed write skips the notification, and its result goes back to the caller unchanged.
  if (result == 0)
    result = board.NotifyImageWritten(image_id);
  return result;
}

}  // namespace lumora
