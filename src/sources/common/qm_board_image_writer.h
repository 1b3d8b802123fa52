#pragma once
// BoardImageWriter on the board library: WriteBMPImg on the device handle the board session
// holds at the time of the write (it changes after a reconnect).

#include <functional>

#include "qm720mul.h"
#include "sources/common/board_image_writer.h"

namespace lumora {

class QmBoardImageWriter final : public BoardImageWriter {
 public:
  explicit QmBoardImageWriter(std::function<QMHANDLE()> device) : device_(std::move(device)) {}

  std::int32_t WriteBMPImg(std::int32_t image_id, std::optional<BoardImageRect> rect,
                           const BitmapInfoHeader& header, std::span<const std::uint8_t> colours,
                           std::span<const std::uint8_t> bits) override;

 private:
  std::function<QMHANDLE()> device_;
};

}  // namespace lumora
