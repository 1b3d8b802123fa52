#pragma once
// The camera as stand-by serves it: each signal gets the newest frame the camera delivered;
// the camera moves on by itself.

#include "serving/served_source.h"
#include "serving/serving_parts.h"
#include "sources/common/board_image_writer.h"

namespace lumora {

// "CapCam Capture%04u.bmp": the camera's screen captures.
std::string CameraCaptureName(std::uint32_t number);

class ServedCamera final : public ServedSource {
 public:
  // `writer` takes the camera's frames (null: every write fails with -1); it outlives this.
  ServedCamera(const ServingParts& parts, BoardImageWriter* writer)
      : parts_(parts), writer_(writer) {}

  // Connects the camera whose number the record's name gives, in the record's size.
  int Start() override;
  std::int32_t ImagesPerSignal() const override { return 1; }
  std::int32_t Write(std::int32_t image_id) override;
  bool Advance(SignalAnswer& /*answer*/) override { return true; }
  ServedPicture DescribeWrite(std::int32_t image_id, std::int32_t result) const override;
  SourcePosition Position() const override;
  std::string CaptureName(std::uint32_t number) const override;
  bool HasPicture() const override;
  int SavePicture(const std::filesystem::path& path) override;

 private:
  void ShowConnectFailure();

  ServingParts parts_;
  BoardImageWriter* writer_;
};

}  // namespace lumora
