#pragma once
// One operation table per kind of served source (image list or folder, movie, camera,
// nothing): what stand-by and the screen capture do with the source, so that the serve and
// the capture read the same whatever the source is. Each table is built on the serving parts and
// keeps no state of its own; the source, the list and the served state are where the parts keep
// them.
//
// Threads: the thread that serves (the one that answers the board), like the parts themselves.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "serving/served_journal.h"

namespace lumora {

// The answer to one task signal: its status and one error word of the board library.
struct SignalAnswer {
  std::int32_t status = 0;
  std::int32_t error = 0;
};

// Where a source stands, as the status request reports it.
struct SourcePosition {
  // The list's index and last index, or the movie's frame and last frame (position and stop
  // position in 100-ns units without a frame rate), or the camera's newest capture.
  std::optional<std::int64_t> position;
  std::optional<std::int64_t> last_position;
  std::string picture;  // list or folder: the picture on show
};

class ServedSource {
 public:
  virtual ~ServedSource() = default;

  // Opens and shows the source the current record names; 0 serving, -1 failed (reported).
  virtual int Start() = 0;
  // How many board images one signal fills: the image and its element images (at most 4),
  // the image alone (1), or none when there is nothing to serve.
  virtual std::int32_t ImagesPerSignal() const = 0;
  // Writes the current picture into board image `image_id` and its companion planes, and tells
  // the board it was written: 0, or the write's non-zero result.
  virtual std::int32_t Write(std::int32_t image_id) = 0;
  // A write that failed without an error the board library reports is answered 0.
  virtual bool AnswersZeroForUnreportedFailure() const { return false; }
  // Moves on after a written picture, as the frame step, the capture mode, the loop mode and
  // "input fixed" say; false when the answer must go at once (the end of the source, a failed
  // step), with `answer` saying why.
  virtual bool Advance(SignalAnswer& answer) = 0;
  // Has what the next advance reaches decoded ahead; nothing when no advance follows.
  virtual void PrepareNext() {}
  // The journal's note of the picture just written to `image_id` with `result`.
  virtual ServedPicture DescribeWrite(std::int32_t image_id, std::int32_t result) const = 0;
  virtual SourcePosition Position() const = 0;

  // The screen capture: the file name of capture `number`, empty when the source has none.
  virtual std::string CaptureName(std::uint32_t /*number*/) const { return {}; }
  // Whether a picture is on show to capture.
  virtual bool HasPicture() const { return false; }
  // Saves the picture on show as a BMP file at `path`: 0 saved; the source reports its own
  // failure.
  virtual int SavePicture(const std::filesystem::path& /*path*/) { return -1; }
};

// Nothing to serve (a record that names no source): every signal is answered 0, nothing is
// written.
class ServedNothing final : public ServedSource {
 public:
  int Start() override { return 0; }
  std::int32_t ImagesPerSignal() const override { return 0; }
  std::int32_t Write(std::int32_t /*image_id*/) override { return -1; }
  bool Advance(SignalAnswer& /*answer*/) override { return false; }
  ServedPicture DescribeWrite(std::int32_t image_id, std::int32_t result) const override {
    ServedPicture picture;
    picture.image_id = image_id;
    picture.result = result;
    return picture;
  }
  SourcePosition Position() const override { return {}; }
};

}  // namespace lumora
