#pragma once
// The one board operation the frame sources need: writing a bitmap into board image memory.
// Production code forwards to the board library's WriteBMPImg on the session's device handle;
// tests record the writes.

#include <cstdint>

namespace lumora {

class BoardImageWriter {
 public:
  virtual ~BoardImageWriter() = default;
  // rect: four words sx, sy, xlng, ylng, or null. bits: rows bottom-up. header: the 40-byte
  // bitmap header (no colour table for 16- and 24-bit frames). Returns 0 when written, else the
  // board library's non-zero result. Called on the main thread only.
  virtual std::int32_t WriteBMPImg(std::int32_t image_id, const std::int32_t* rect,
                                   const void* bits, const void* header) = 0;
};

}  // namespace lumora
