#pragma once
// What the board session needs from the application (BoardSessionHost), on the run context and
// the main window's close request.

#include "board/board_session.h"
#include "core/run_context.h"
#include "view/view_ports.h"

namespace lumora {

class RunContextBoardHost final : public BoardSessionHost {
 public:
  RunContextBoardHost(RunContext& context, CloseRequestPort& close)
      : context_(context), close_(close) {}
  const ParamInfo& CurrentParamInfo() const override { return context_.record(); }
  WakeupMode CurrentWakeupMode() const override { return context_.settings().wakeup_mode; }
  void SignalHostEvent() override { context_.host_event().Signal(); }
  void PostCloseRequest() override { close_.PostCloseRequest(); }

 private:
  RunContext& context_;
  CloseRequestPort& close_;
};

}  // namespace lumora
