#pragma once
// The camera source's board write on the board library (QM720MUL) and the session's device.

#include "qm720mul.h"
#include "sources/camera_board_writer.h"

namespace lumora {

class QmCameraBoardWriter final : public CameraBoardWriter {
 public:
  explicit QmCameraBoardWriter(QMHANDLE device) : device_(device) {}
  std::int32_t WriteBMPImg(std::int32_t image_id, const std::int32_t* rect, const void* bits,
                           const void* header, std::int32_t zero) override;

 private:
  QMHANDLE device_;
};

}  // namespace lumora
