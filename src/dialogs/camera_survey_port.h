#pragma once
// What the stand-by settings dialog learns about the cameras each time its camera choice runs:
// the device names and the formats of one device. The window build asks a temporary camera
// source (CameraSourceList); tests may answer with their own cameras.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/message_port.h"
#include "sources/camera/camera_device.h"
#include "sources/camera/camera_format_table.h"

namespace lumora {

struct CameraSurvey {
  std::vector<std::string> devices;  // "デバイス%d : %s", in device order
  std::vector<std::string> ids;      // the same devices' stable ids (CameraEntry::id)
  CameraFormatTable formats;         // of the device asked for; empty when it cannot be opened
  // The size range of the device asked for, when it takes any size in a range (GenICam).
  std::optional<CameraSizeRange> size_range;
};

class CameraSurveyPort {
 public:
  virtual ~CameraSurveyPort() = default;
  // 0 with the devices and the formats of `device`; 1 when there is no camera; -1 when the
  // cameras could not be listed (reported by the camera source).
  virtual int Survey(std::int32_t device, CameraSurvey& survey) = 0;
};

// The port over a camera source that lives only for one survey.
class CameraSourceList final : public CameraSurveyPort {
 public:
  explicit CameraSourceList(MessagePort& messages, CameraEnumerator enumerator = ListSystemCameras);
  int Survey(std::int32_t device, CameraSurvey& survey) override;

 private:
  MessagePort& messages_;
  CameraEnumerator enumerator_;
};

}  // namespace lumora
