#pragma once
// The window's thread as the serving core reaches it: work that only the window's thread may do
// (a box, a dialog, a window's timer) is lent to it through the serving turn while the core
// waits. On the window's thread itself, or without a serving application, the work runs at once.

#include <functional>

#include "core/message_port.h"
#include "serving/serving_ports.h"
#include "serving/serving_turn.h"

namespace lumora {

class LendingWindowThread final : public WindowThread {
 public:
  explicit LendingWindowThread(ServingTurn* turn) : turn_(turn) {}
  void Run(const std::function<void()>& work) override {
    if (turn_ != nullptr)
      turn_->Lend(work);
    else
      work();
  }

 private:
  ServingTurn* turn_;
};

// Boxes shown by the window's thread whoever asks.
class WindowThreadBoxes final : public MessagePort {
 public:
  WindowThreadBoxes(MessagePort& boxes, WindowThread& window) : boxes_(boxes), window_(window) {}
  MessageAnswer Show(const MessageBox& box) override {
    MessageAnswer answer{};
    window_.Run([&] { answer = boxes_.Show(box); });
    return answer;
  }

 private:
  MessagePort& boxes_;
  WindowThread& window_;
};

}  // namespace lumora
