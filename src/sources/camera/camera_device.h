#pragma once
// What the camera source needs from a capture device, whatever delivers it: a V4L2 device or a
// built-in virtual camera. Results are 0 or an error code: a positive errno value when the system
// recorded a reason, -1 when it did not.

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
  std::uint32_t subtype = 0;       // the code shown and stored as "SubType"
  std::uint32_t pixel_format = 0;  // the device's own code (a V4L2 four-character code)
  bool operator==(const CameraFormat&) const = default;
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
};
using CameraEntries = std::vector<CameraEntry>;

// Fills the list in a stable order; 0 or an error code (the list could not be read at all).
using CameraEnumerator = std::function<int(CameraEntries&)>;

// The cameras of this machine: V4L2 capture devices by device number, then the virtual cameras
// that LUMORA2_VIRTUAL_CAMERAS asks for.
int ListSystemCameras(CameraEntries& entries);

}  // namespace lumora
