#pragma once
// The movie as stand-by serves it: each signal gets the frame the movie stands on, then the
// movie steps or seeks by the frame step (or stays, for capture only or input fixed).

#include "serving/served_source.h"
#include "serving/serving_parts.h"

namespace lumora {

// "DataPlay Capture%04u.bmp": the movie's screen captures.
std::string DataPlayCaptureName(std::uint32_t number);

class ServedMovie final : public ServedSource {
 public:
  explicit ServedMovie(const ServingParts& parts) : parts_(parts) {}

  // Opens the movie the record names into the data play window, standing on its first frame.
  int Start() override;
  std::int32_t ImagesPerSignal() const override { return 1; }
  std::int32_t Write(std::int32_t image_id) override;
  bool AnswersZeroForUnreportedFailure() const override { return true; }
  bool Advance(SignalAnswer& answer) override;
  void PrepareNext() override;
  ServedPicture DescribeWrite(std::int32_t image_id, std::int32_t result) const override;
  SourcePosition Position() const override;
  std::string CaptureName(std::uint32_t number) const override;
  bool HasPicture() const override;
  int SavePicture(const std::filesystem::path& path) override;

 private:
  // Stays in stand-by as a failed camera or list start does: every command but 32822 disabled,
  // nothing served until a stand-by source is started. Falling back to data play here would let
  // the user play a movie that the next task signal then writes into the board.
  int StartFailed();
  // Capture mode 0 steps, 1 seeks; at the end the loop mode decides.
  void Step(SignalAnswer& answer);

  ServingParts parts_;
};

}  // namespace lumora
