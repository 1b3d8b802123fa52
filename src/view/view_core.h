#pragma once
// The view's commands and window events (CChildView less its window): the pieces that decide,
// given the shown state, the placement of the children and the seams their work goes through
// (view_assembly.h builds all of it). The widget (view/qt/child_view.h) implements the ports,
// forwards every command and window event here and paints what the display layout says. Called
// in a serving turn only (serving/serving_turn.h): the window's thread during its events, the
// serving core's for a task signal.

#include "core/run_context.h"
#include "resources/command_ids.h"
#include "serving/media_sources.h"
#include "serving/served_state.h"
#include "view/camera_commands.h"
#include "view/child_placement.h"
#include "view/display_layout.h"
#include "view/hot_strip.h"
#include "view/mode_controller.h"
#include "view/open_commands.h"
#include "view/option_commands.h"
#include "view/standby_commands.h"
#include "view/view_ports.h"
#include "view/view_seams.h"

namespace lumora {

// What the view's logic shares: the run context, the shown state, the capture settings, the
// sources, the ports and the placement of the children. All of it outlives the view's pieces.
struct ViewShared {
  RunContext& context;
  ServedState& state;
  CaptureSettings& capture;
  MediaSources sources;
  const ViewPorts& ports;
  ChildPlacement& placement;
};

class ViewCore {
 public:
  ViewCore(const ViewShared& shared, ViewSeams seams);
  ViewCore(const ViewCore&) = delete;
  ViewCore& operator=(const ViewCore&) = delete;

  void StartView();
  // A command from the menu, the toolbar or the keyboard. False when the view does not handle
  // it (the frame's own commands) or its seam did not; a command whose state is 2 or 3 does not
  // run and counts as handled.
  bool OnCommand(CommandId command);
  // A host's restart of stand-by with the current record; 0 serving, -1 failed.
  int RestartStandbyForHost() { return standby_commands_.RestartForHost(); }
  // The live status for a host's status request (JSON); empty without a stand-by service.
  std::string DescribeServing() { return seams_.standby.DescribeServing(); }
  void OnSliderMoved() { seams_.playback.SliderMoved(); }

  // Window events.
  void OnResized() { placement_.OnResized(); }
  void OnMouseMove(std::int32_t y) { hot_strip_.OnMouseMove(y); }
  bool WantsHandCursor() const { return hot_strip_.WantsHandCursor(); }
  void OnLeftButtonDown() { hot_strip_.OnLeftButtonDown(); }
  void OnLeftButtonUp();
  // The view is being destroyed.
  void Destroy() { modes_.Destroy(); }

  // For painting.
  DisplayInputs display_inputs() const;
  const ServedState& state() const { return state_; }
  const CaptureSettings& capture_settings() const { return capture_; }

 private:
  RunContext& context_;
  MediaSources sources_;
  const ViewPorts& ports_;
  ViewSeams seams_;
  ServedState& state_;
  CaptureSettings& capture_;
  ChildPlacement& placement_;
  CameraCommands cameras_;
  HotStrip hot_strip_;
  OpenCommands open_commands_;
  OptionCommands options_;
  ModeController modes_;
  StandbyCommands standby_commands_;
};

}  // namespace lumora
