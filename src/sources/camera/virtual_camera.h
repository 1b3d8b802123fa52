#pragma once
// Built-in virtual cameras: test-pattern devices that list, connect and stream like real ones,
// for machines without a camera. LUMORA2_VIRTUAL_CAMERAS switches them on:
//   "2"            two standard cameras (YUY2, MJPG and RGB24 formats)
//   "limits"       one camera with 101 YUY2 sizes and 17 format codes (the format table's limits)
//   "2,limits"     items separated by commas, listed in that order
// Each frame shows moving colour bars and the frame counter in large digits.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/camera/camera_device.h"

namespace lumora {

inline constexpr const char* kVirtualCamerasVariable = "LUMORA2_VIRTUAL_CAMERAS";

struct VirtualCameraSpec {
  std::string name;
  std::vector<CameraFormat> formats;  // as listed; the first is the format after opening
  int frames_per_second = 30;
  // Set (from any thread) to make the camera behave as if it had been unplugged: opening and
  // streaming then fail with ENODEV.
  std::shared_ptr<std::atomic<bool>> unplugged = std::make_shared<std::atomic<bool>>(false);
};

// Standard camera `number` (from 1).
VirtualCameraSpec StandardVirtualCamera(int number);
// The camera that exceeds the format table: 101 YUY2 sizes, then one size of 16 other codes.
VirtualCameraSpec LimitsVirtualCamera();
// The cameras a value of LUMORA2_VIRTUAL_CAMERAS asks for; unknown items are ignored.
std::vector<VirtualCameraSpec> VirtualCamerasFromSetting(std::string_view value);

std::unique_ptr<CameraDevice> OpenVirtualCamera(const VirtualCameraSpec& spec);
void AppendVirtualCameras(const std::vector<VirtualCameraSpec>& specs, CameraEntries& entries);

}  // namespace lumora
