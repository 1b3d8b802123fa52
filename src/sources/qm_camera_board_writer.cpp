/*
 * Passes a camera picture to the board library's global function of the same name, adding the
 * stored device handle.
 */
#include "sources/qm_camera_board_writer.h"

namespace lumora {

std::int32_t QmCameraBoardWriter::WriteBMPImg(std::int32_t image_id, const std::int32_t* rect,
                                              const void* bits, const void* header,
                                              std::int32_t zero) {
  return ::WriteBMPImg(device_, image_id, rect, bits, header, zero);
}

}  // namespace lumora
