#pragma once
// The image list or folder as stand-by serves it: each signal fills the image and its element
// images, each with its own picture, one advance further than the previous one.

#include "serving/served_source.h"
#include "serving/serving_parts.h"
#include "sources/common/board_image_writer.h"

namespace lumora {

class ServedList final : public ServedSource {
 public:
  // `writer` takes the pictures (null: every write fails with -1); it outlives this.
  ServedList(const ServingParts& parts, BoardImageWriter* writer)
      : parts_(parts), writer_(writer) {}

  // Reads the list file or scans the folder the record names, creates the slider and shows
  // the first picture.
  int Start() override;
  std::int32_t ImagesPerSignal() const override;
  std::int32_t Write(std::int32_t image_id) override;
  bool Advance(SignalAnswer& answer) override;
  void PrepareNext() override;
  ServedPicture DescribeWrite(std::int32_t image_id, std::int32_t result) const override;
  SourcePosition Position() const override;

 private:
  // Not fixed, and a capture mode that moves on.
  bool Advances() const;
  std::optional<std::int32_t> NextIndex() const;
  std::string PicturePath(std::int32_t index) const;  // empty outside the list

  ServingParts parts_;
  BoardImageWriter* writer_;
};

}  // namespace lumora
