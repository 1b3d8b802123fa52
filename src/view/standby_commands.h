#pragma once
// Entering and leaving stand-by by command 32822 (Part 4.1), and the restart of stand-by when a
// host hands over a new record (Part 1.4). The dialog and the start itself are seams: the
// stand-by settings dialog (Part 5.2) and StartStandby (Part 4.3).

#include "core/run_context.h"
#include "view/child_placement.h"
#include "view/mode_controller.h"
#include "view/view_ports.h"
#include "view/view_seams.h"
#include "view/view_sources.h"
#include "view/view_state.h"

namespace lumora {

class StandbyCommands {
 public:
  struct Seams {
    StandbyService& standby;
    StandbySettingsDialogPort& settings_dialog;
    PlaybackEngine& playback;
  };

  StandbyCommands(RunContext& context, ViewState& state, ViewSources sources,
                  const ViewPorts& ports, ModeController& modes, ChildPlacement& placement,
                  Seams seams)
      : context_(context),
        state_(state),
        sources_(sources),
        ports_(ports),
        modes_(modes),
        placement_(placement),
        seams_(seams) {}

  // 32822: enter when `state_standby` is 0 or 2, leave when it is 1 or 3.
  void Toggle();
  // Part 1.4, steps 2 to 4 and 7 to 10, with WakeupMode already 2: 0 serving, -1 the start
  // failed (reported; the host's event is then not signalled).
  int RestartForHost();

 private:
  void Enter();
  void Leave();

  RunContext& context_;
  ViewState& state_;
  ViewSources sources_;
  ViewPorts ports_;
  ModeController& modes_;
  ChildPlacement& placement_;
  Seams seams_;
};

}  // namespace lumora
