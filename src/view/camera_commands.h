#pragma once
// The camera list and the connect command of camera capture mode (the list EnterCameraCaptureMode
// creates, FillCameraList, command 32792).

#include "core/run_context.h"
#include "serving/served_state.h"
#include "view/view_ports.h"

namespace lumora {

class DSFunctionCam;

class CameraCommands {
 public:
  struct Ports {
    CameraListPort& camera_list;
    ViewSurface& surface;
    VideoWindows& video_windows;
    StatusPanes& status;
    CloseRequestPort& close;
  };

  CameraCommands(RunContext& context, ServedState& state, DSFunctionCam& camera, Ports ports)
      : context_(context), state_(state), camera_(camera), ports_(ports) {}

  // Creates the camera list (control 201) over the bottom 25 pixels and fills it.
  void CreateCameraList();
  // Lists the cameras, or shows that there is none; a failure asks the main window to close.
  void FillCameraList();
  // 32792: connects the chosen camera, or disconnects the connected one.
  void ToggleConnection();

 private:
  void Connect();
  void Disconnect();

  RunContext& context_;
  ServedState& state_;
  DSFunctionCam& camera_;
  Ports ports_;
};

}  // namespace lumora
