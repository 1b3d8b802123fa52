#pragma once
// The movie and camera sources (one of each for the life of the window), owned by the
// composition root and lent to stand-by and the view's commands.

#include "core/app_settings.h"
#include "serving/serving_ports.h"
#include "sources/camera/ds_function_cam.h"
#include "sources/movie/ds_function.h"

namespace lumora {

struct MediaSources {
  DSFunction& movie;
  DSFunctionCam& camera;
};

// What the camera source reads of the application's settings; set before each Init and Connect.
inline CameraSettings CameraSettingsFrom(const AppSettings& settings) {
  return CameraSettings{settings.sub_type, settings.video_sub_type, settings.compress_range,
                        settings.camera_choice};
}

// Releases the camera source and hides its video window, which the source leaves on screen.
inline void ReleaseCamera(DSFunctionCam& camera, VideoWindows& windows) {
  camera.Release();
  windows.HideCameraWindow();
}

}  // namespace lumora
