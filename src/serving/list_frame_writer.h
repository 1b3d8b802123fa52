#pragma once
// The writer of an image list or folder picture into a board image: the picture's
// rows with a header and colour table built here (never the picture's own palette), then the
// remote commands that tell the board the image was written. The thread that serves only.

#include <array>
#include <cstdint>

#include "serving/serving_ports.h"
#include "sources/common/board_image_writer.h"
#include "sources/common/frame_bitmap.h"

namespace lumora {

// The 40-byte header followed by a colour table of 256 entries, as the board library takes it.
using ListFrameHeader = std::array<std::uint8_t, 40 + 256 * 4>;

// Header: the frame's size (rows bottom-up), 1 plane, its depth, no compression, image size
// stride x height. Colour table: black then white for 1 bit, a grey ramp for 8 bits, no entry
// for any other depth; the rest stays zero.
ListFrameHeader BuildListFrameHeader(const FrameBitmap& frame);

// Writes `frame` into image `image_id` through `writer` and, when written, notifies `board`. 0,
// the write's non-zero result, or -1 when the notification failed or the frame does not hold
// its rows.
std::int32_t WriteListFrame(BoardImageWriter& writer, BoardLink& board, const FrameBitmap& frame,
                            std::int32_t image_id);

}  // namespace lumora
