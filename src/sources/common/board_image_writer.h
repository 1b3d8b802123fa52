#pragma once
// The one board operation the frame sources need: writing a bitmap into board image memory.
// Production code forwards to the board library's WriteBMPImg on the session's device handle;
// tests record the writes.

#include <cstdint>
#include <optional>
#include <span>

#include "sources/common/bitmap_info_header.h"

namespace lumora {

// The part of a board image that receives a picture: the picture's top-left goes to (sx, sy) and
// at most xlng x ylng of it is written (the host's record carries these four numbers).
struct BoardImageRect {
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  std::int32_t xlng = 0;
  std::int32_t ylng = 0;

  bool operator==(const BoardImageRect&) const = default;
};

class BoardImageWriter {
 public:
  virtual ~BoardImageWriter() = default;
  // Writes one frame into image `image_id`. rect: where it goes; none writes at the origin.
  // header: the frame's bitmap header (16-, 24- and 32-bit frames carry no colour table).
  // bits: the rows bottom-up, as the header describes them. Returns 0 when written, else the
  // board library's non-zero result. Called in a serving turn (the serving core's, mostly).
  virtual std::int32_t WriteBMPImg(std::int32_t image_id, std::optional<BoardImageRect> rect,
                                   const BitmapInfoHeader& header,
                                   std::span<const std::uint8_t> bits) = 0;
};

}  // namespace lumora
