#pragma once
// The board write the camera source needs: the board library's WriteBMPImg on the board
// session's device. The tool passes the library adapter (qm_camera_board_writer.h), tests a fake.

#include <cstdint>

namespace lumora {

class CameraBoardWriter {
 public:
  virtual ~CameraBoardWriter() = default;
  // Same arguments and result as the library's call, less the device handle: rect is four words
  // (sx, sy, xlng, ylng) or nullptr, header the 40-byte bitmap header, bits the pixels.
  virtual std::int32_t WriteBMPImg(std::int32_t image_id, const std::int32_t* rect,
                                   const void* bits, const void* header, std::int32_t zero) = 0;
};

}  // namespace lumora
