#pragma once
// Connects the main thread's gate to the toolkit: a modal window that no Hold covers (a dialog
// opened by code that does not know the gate) keeps it shut, and waiting work is run from the
// main loop by a queued call, never from inside whoever let the gate go.

#include <QObject>

#include "shell/main_thread_gate.h"

namespace lumora {

class QtGateDriver final : public QObject {
 public:
  explicit QtGateDriver(MainThreadGate& gate);
  ~QtGateDriver() override;
  QtGateDriver(const QtGateDriver&) = delete;
  QtGateDriver& operator=(const QtGateDriver&) = delete;

 private:
  MainThreadGate& gate_;
};

}  // namespace lumora
