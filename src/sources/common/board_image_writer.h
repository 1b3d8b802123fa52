#pragma once
// The one board operation every source needs: writing a bitmap into board image memory (the
// movie's and the camera's frames, the image list's and folder's pictures). Production code
// forwards to the board library's WriteBMPImg on the session's device handle; tests record the
// writes.

#include <cstddef>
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
  // The most a colour table holds: 256 entries of 4 bytes.
  static constexpr std::size_t kMaxColourBytes = 256 * 4;

  // Writes one frame into image `image_id`. rect: where it goes; none writes at the origin.
  // header: the frame's bitmap header. colours: the colour table that follows it (blue, green,
  // red, reserved; at most kMaxColourBytes; entries past those the depth uses are not read),
  // empty for frames that carry none (16, 24 and 32 bits). bits: the rows bottom-up, as the
  // header describes them. Returns 0 when written, else the board library's non-zero result.
  // Called in a serving turn (the serving core's, mostly).
  virtual std::int32_t WriteBMPImg(std::int32_t image_id, std::optional<BoardImageRect> rect,
                                   const BitmapInfoHeader& header,
                                   std::span<const std::uint8_t> colours,
                                   std::span<const std::uint8_t> bits) = 0;
};

}  // namespace lumora
