#pragma once
// The view's modes: the start, the entry into data play and camera capture, the mode
// switch 32788, stopping the current source and the view's end. Stand-by itself is served by
// the StandbyService seam; its command is StandbyCommands.

#include "core/run_context.h"
#include "serving/media_sources.h"
#include "serving/served_state.h"
#include "view/camera_commands.h"
#include "view/view_ports.h"
#include "view/view_seams.h"

namespace lumora {

class ModeController {
 public:
  struct Ports {
    BoardLink& board;
    StatusPanes& status;
    ViewSurface& surface;
    SliderPort& slider;
    DataPlayWindowPort& data_play_window;
    CameraListPort& camera_list;
    VideoWindows& video_windows;
  };

  ModeController(RunContext& context, ServedState& state, CaptureSettings& capture,
                 MediaSources sources, Ports ports, CameraCommands& cameras,
                 PlaybackEngine& playback, StandbyService& standby)
      : context_(context),
        state_(state),
        capture_(capture),
        sources_(sources),
        ports_(ports),
        cameras_(cameras),
        playback_(playback),
        standby_(standby) {}

  // Once, at the end of the main frame's creation.
  void StartView();
  void EnterDataPlayMode();
  void EnterCameraCaptureMode();
  // 32788: data play and camera capture swap.
  void SwitchMode();
  // Lets go of the source the mode shows and what shows it (the slider, the data play window,
  // the camera list): when the mode is left, before stand-by 32822 starts, when a host's record
  // restarts stand-by and when the view ends.
  void ReleaseShownSource();
  // The view is being destroyed: releases the source and ends the board session.
  void Destroy();

 private:
  RunContext& context_;
  ServedState& state_;
  CaptureSettings& capture_;
  MediaSources sources_;
  Ports ports_;
  CameraCommands& cameras_;
  PlaybackEngine& playback_;
  StandbyService& standby_;
};

}  // namespace lumora
