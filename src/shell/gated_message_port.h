#pragma once
// A message port that holds the main thread's gate while its box is open, so that a host's
// record arriving meanwhile waits until the box has closed. (Task signals wait for the box
// through the serving turn the box's loop holds.)

#include "core/message_port.h"
#include "shell/main_thread_gate.h"

namespace lumora {

class GatedMessagePort final : public MessagePort {
 public:
  GatedMessagePort(MessagePort& boxes, MainThreadGate& gate) : boxes_(boxes), gate_(gate) {}
  MessageAnswer Show(const MessageBox& box) override {
    const MainThreadGate::Hold hold(&gate_);
    return boxes_.Show(box);
  }

 private:
  MessagePort& boxes_;
  MainThreadGate& gate_;
};

}  // namespace lumora
