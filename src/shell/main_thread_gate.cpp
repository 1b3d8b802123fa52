#include "shell/main_thread_gate.h"

namespace lumora {

void MainThreadGate::Run(std::function<void()> work) {
  // Always behind what already waits, also when the gate has opened and not been drained yet.
  waiting_.push_back(std::move(work));
  if (open())
    RunWaiting();
  else if (holds_ == 0 && wake_)
    wake_();  // held only by a loop nobody told us about: no holder will let go to run it
}

void MainThreadGate::RunWaiting() {
  while (!waiting_.empty() && open()) {
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    Execute(work);
  }
  // Held only by a loop nobody told us about: look again later.
  if (!waiting_.empty() && holds_ == 0 && wake_)
    wake_();
}

void MainThreadGate::Execute(const std::function<void()>& work) {
  const Hold hold(this);
  work();
}

void MainThreadGate::Leave() {
  if (--holds_ == 0 && !waiting_.empty() && wake_)
    wake_();
}

}  // namespace lumora
