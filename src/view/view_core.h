#pragma once
// The view's logic put together (CChildView less its window): the shown state, the
// pieces that decide, and the seams their work goes through. The widget (view/qt/child_view.h)
// implements the ports, forwards every command and window event here and paints what the
// display layout says. Called in a serving turn only (serving/serving_turn.h): the window's
// thread during its events, the serving core's for a task signal.

#include <memory>

#include "board/task_signal.h"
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
#include "view/seam_slots.h"
#include "view/standby_commands.h"
#include "view/view_ports.h"

namespace lumora {

// What a seam's implementation may be built from; all of it outlives every seam.
struct ViewParts {
  RunContext& context;
  ServedState& state;
  CaptureSettings& capture;
  MediaSources sources;
  const ViewPorts& ports;
  ModeController& modes;      // the entries into data play and camera capture
  ChildPlacement& placement;  // PlaceSlider
  PlaybackEngine& playback;   // ShowListFrame for the stand-by service

  // What the serving layer's pieces are built from.
  ServingParts serving() const {
    return {context, state, capture, sources, ports.serving(), playback};
  }
};

class ViewCore {
 public:
  // Every seam starts as its Null implementation; plug the real ones in before StartView.
  ViewCore(RunContext& context, MediaSources sources, const ViewPorts& ports);
  ViewCore(const ViewCore&) = delete;
  ViewCore& operator=(const ViewCore&) = delete;

  ViewParts parts() {
    return {context_, state_, capture_, sources_, ports_, modes_, placement_, seams_.playback};
  }
  // What the stand-by service is built from.
  ServingParts serving_parts() { return parts().serving(); }
  // Where the seams plug in (SeamSlots::...Plug).
  SeamSlots& seams() { return seams_; }

  void StartView();
  // A command from the menu, the toolbar or the keyboard. False when the view does not handle
  // it (the frame's own commands) or its seam did not; a command whose state is 2 or 3 does not
  // run and counts as handled.
  bool OnCommand(CommandId command);
  // A host's restart of stand-by with the current record; 0 serving, -1 failed.
  int RestartStandbyForHost() { return standby_commands_.RestartForHost(); }
  // The live status for a host's status request (JSON); empty without a stand-by service.
  std::string DescribeServing() { return seams_.standby.DescribeServing(); }
  // The task signal the listener posted, handed on unchanged.
  void OnTaskSignal(const TaskSignalEvent& event) { seams_.standby.ServeTaskSignal(event); }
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
  SeamSlots seams_;
  ServedState state_;
  CaptureSettings capture_;
  CameraCommands cameras_;
  ChildPlacement placement_;
  HotStrip hot_strip_;
  OpenCommands open_commands_;
  OptionCommands options_;
  ModeController modes_;
  StandbyCommands standby_commands_;
};

}  // namespace lumora
