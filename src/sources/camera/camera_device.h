#pragma once
// What the camera source needs from a capture device, whatever delivers it: a V4L2 device, a
// GenICam camera through Aravis or a built-in virtual camera. Results are 0 or an error code: a
// positive errno value when the system recorded a reason, -1 when it did not.

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/system_error.h"

namespace lumora {

// One format a device offers.
struct CameraFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t subtype = 0;  // the code shown and stored as "SubType"
  // The V4L2 four-character code of the frames' memory layout (a GenICam camera's formats are
  // translated); 0 when the tool cannot convert the frames.
  std::uint32_t pixel_format = 0;
  bool operator==(const CameraFormat&) const = default;
};

struct CameraSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const CameraSize&) const = default;
};

// The sizes of a device that takes any width and height in a range, on a step from the least.
struct CameraSizeRange {
  std::int32_t min_width = 0;
  std::int32_t max_width = 0;
  std::int32_t width_step = 1;
  std::int32_t min_height = 0;
  std::int32_t max_height = 0;
  std::int32_t height_step = 1;

  bool Contains(std::int32_t width, std::int32_t height) const {
    return width >= min_width && width <= max_width && height >= min_height &&
           height <= max_height && width_step > 0 && height_step > 0 &&
           (width - min_width) % width_step == 0 && (height - min_height) % height_step == 0;
  }
};

// One thing a device tells about itself, for the tools ("model", "AcquisitionFrameRate").
struct CameraFact {
  std::string name;
  std::string value;
};

// One captured frame, valid only during the callback that receives it.
struct RawFrameView {
  const CameraFormat& format;
  std::span<const std::uint8_t> bytes;
  std::int32_t bytes_per_line = 0;  // of the first plane; 0 when not known (compressed)
  std::size_t spare_bytes = 0;      // readable bytes that follow `bytes` in the same buffer
};

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;

  // Formats in the device's own order, one entry per (format, size).
  virtual int ListFormats(std::vector<CameraFormat>& formats) = 0;
  // Sets exactly this format; a device that would adjust it refuses it.
  virtual int SetFormat(const CameraFormat& format) = 0;
  virtual int CurrentFormat(CameraFormat& format) = 0;
  // The width and height range of a device that takes any size in it; ENOTSUP for a device
  // that takes only the sizes it lists.
  virtual int SizeRange(CameraSizeRange& range) {
    (void)range;
    return ENOTSUP;
  }
  // What the device reports of itself beyond its formats; ENOTSUP when it reports nothing.
  virtual int Describe(std::vector<CameraFact>& facts) {
    (void)facts;
    return ENOTSUP;
  }

  // Streaming. NextFrame runs on the capture thread only: it waits up to `timeout` for a frame
  // and hands it to `consume`. ETIMEDOUT when none came; any other error means the device is gone.
  virtual int StartStreaming() = 0;
  virtual int NextFrame(std::chrono::milliseconds timeout,
                        const std::function<void(const RawFrameView&)>& consume) = 0;
  virtual void StopStreaming() = 0;
};

// One entry of the machine's camera list.
struct CameraEntry {
  std::string card_name;  // UTF-8
  std::function<std::unique_ptr<CameraDevice>(int& error)> open;
  // Names the same camera in every listing, whatever its place in the list ("v4l2:...",
  // "genicam:...", "virtual:...").
  std::string id;
};
using CameraEntries = std::vector<CameraEntry>;

// Fills the list in a stable order; 0 or an error code (the list could not be read at all).
using CameraEnumerator = std::function<int(CameraEntries&)>;

// The cameras of this machine: V4L2 capture devices by device number, then the GenICam cameras
// Aravis finds, then the virtual cameras that LUMORA2_VIRTUAL_CAMERAS asks for.
int ListSystemCameras(CameraEntries& entries);

}  // namespace lumora
