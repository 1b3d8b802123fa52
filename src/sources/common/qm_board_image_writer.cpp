#include "sources/common/qm_board_image_writer.h"

namespace lumora {

std::int32_t QmBoardImageWriter::WriteBMPImg(std::int32_t image_id, const std::int32_t* rect,
                                             const void* bits, const void* header) {
  return ::WriteBMPImg(device_(), image_id, rect, bits, header, 0);
}

}  // namespace lumora
