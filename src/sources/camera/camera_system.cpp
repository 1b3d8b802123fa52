#include <cstdlib>

#include "sources/camera/aravis_camera.h"
#include "sources/camera/camera_device.h"
#include "sources/camera/v4l2_camera.h"
#include "sources/camera/virtual_camera.h"

namespace lumora {

int ListSystemCameras(CameraEntries& entries) {
  entries.clear();
  AppendV4l2Cameras(entries);
  AppendAravisCameras(entries, SystemAravisInterfaces());
  // Real cameras come first so that their numbers do not change when virtual ones are added.
  if (const char* value = std::getenv(kVirtualCamerasVariable); value != nullptr)
    AppendVirtualCameras(VirtualCamerasFromSetting(value), entries);
  return 0;
}

}  // namespace lumora
