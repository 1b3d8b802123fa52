#pragma once
// The view's option commands: stretch 32783, video input fixed 32830 and the capture
// mode settings 32828 (through the dialog).

#include "core/run_context.h"
#include "serving/media_sources.h"
#include "serving/served_state.h"
#include "view/child_placement.h"
#include "view/view_seams.h"

namespace lumora {

class OptionCommands {
 public:
  OptionCommands(RunContext& context, CaptureSettings& capture, MediaSources sources,
                 ChildPlacement& placement, CaptureModeDialogPort& capture_dialog)
      : context_(context),
        capture_(capture),
        sources_(sources),
        placement_(placement),
        capture_dialog_(capture_dialog) {}

  // 32783: toggles `state_stretch` and both sources' stretch flags, then refits the video.
  void ToggleStretch();
  // 32830: 0 and 1 swap; 2 and 3 stay.
  void ToggleInputFix();
  // 32828: the capture mode dialog; on OK its values become the view's and the settings'.
  void CaptureModeSettings();

 private:
  RunContext& context_;
  CaptureSettings& capture_;
  MediaSources sources_;
  ChildPlacement& placement_;
  CaptureModeDialogPort& capture_dialog_;
};

}  // namespace lumora
