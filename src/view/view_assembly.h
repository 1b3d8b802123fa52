#pragma once
// The view's composition root: builds the shown state, the placement of the children, the
// seams and the view's logic in the order they depend on one another, and owns them for the
// life of the view window. Each piece is handed only what it uses. The makers choose what
// stands behind each seam: the window's own (view/qt/child_view.cpp, the dialogs from the main
// frame) or a test's fakes.

#include <functional>
#include <memory>

#include "serving/serving_parts.h"
#include "view/child_placement.h"
#include "view/played_source.h"
#include "view/view_core.h"
#include "view/view_seams.h"

namespace lumora {

// What stands behind each seam. An empty maker leaves its seam to the Null implementation.
struct ViewSeamMakers {
  // The playback commands; built first, they are the image list engine the others serve from.
  std::function<std::unique_ptr<PlaybackEngine>(const ViewShared&)> playback;
  std::function<std::unique_ptr<StandbyService>(const ServingParts&)> standby;
  std::function<std::unique_ptr<ScreenCapturePort>(const ServingParts&)> capture;
  std::function<ViewDialogs()> dialogs;
};

// What the playback commands are built from, out of what the view shares.
inline PlaybackParts PlaybackPartsOf(const ViewShared& shared) {
  const ViewPorts& ports = shared.ports;
  return {shared.context,
          shared.state,
          shared.sources.movie,
          {ports.status, ports.surface, ports.close, ports.messages, ports.slider,
           ports.video_windows, ports.window_thread},
          shared.placement};
}

class ViewAssembly {
 public:
  ViewAssembly(RunContext& context, MediaSources sources, const ViewPorts& ports,
               const ViewSeamMakers& makers);
  ViewAssembly(const ViewAssembly&) = delete;
  ViewAssembly& operator=(const ViewAssembly&) = delete;

  ViewCore& core() { return core_; }
  const ViewCore& core() const { return core_; }
  // The seam a task signal is served through.
  StandbyService& standby() { return *standby_; }
  // The shown state, for the window's paint and for tests that set what is shown.
  ServedState& state() { return state_; }

 private:
  ViewShared Shared();
  ServingParts Serving();
  ViewSeams Seams();

  RunContext& context_;
  MediaSources sources_;
  const ViewPorts& ports_;
  ServedState state_;
  CaptureSettings capture_;
  ChildPlacement placement_;
  std::unique_ptr<PlaybackEngine> playback_;
  std::unique_ptr<StandbyService> standby_;
  std::unique_ptr<ScreenCapturePort> capture_port_;
  ViewDialogs dialogs_;
  ViewCore core_;  // last: it uses everything above
};

}  // namespace lumora
