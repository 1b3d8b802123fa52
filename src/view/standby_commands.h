#pragma once
// Entering and leaving stand-by by command 32822, and the restart of stand-by when a
// host hands over a new record. The dialog and the start itself are seams: the
// stand-by settings dialog and StartStandby.

#include "core/run_context.h"
#include "serving/served_state.h"
#include "view/child_placement.h"
#include "view/mode_controller.h"
#include "view/view_ports.h"
#include "view/view_seams.h"

namespace lumora {

class StandbyCommands {
 public:
  struct Seams {
    StandbyService& standby;
    StandbySettingsDialogPort& settings_dialog;
  };
  struct Ports {
    BoardLink& board;
    StatusPanes& status;
    ViewSurface& surface;
  };

  StandbyCommands(RunContext& context, ServedState& state, Ports ports, ModeController& modes,
                  ChildPlacement& placement, Seams seams)
      : context_(context),
        state_(state),
        ports_(ports),
        modes_(modes),
        placement_(placement),
        seams_(seams) {}

  // 32822: enter when `state_standby` is 0 or 2, leave when it is 1 or 3.
  void Toggle();
  // A host's restart, with WakeupMode already 2: 0 serving, -1 the start
  // failed (reported; the host's event is then not signalled).
  int RestartForHost();

 private:
  void Enter();
  void Leave();

  RunContext& context_;
  ServedState& state_;
  Ports ports_;
  ModeController& modes_;
  ChildPlacement& placement_;
  Seams seams_;
};

}  // namespace lumora
