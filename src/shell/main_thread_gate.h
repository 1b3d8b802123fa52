#pragma once
// The main thread's gate for work that must never run inside other work: a host's record. A
// message box or a dialog runs an event loop of its own, which would otherwise deliver such work
// in the middle of whatever opened the box (a restart half done, a signal half served). While
// the gate is held (a box or dialog open, a command or a piece of gated work running, events
// pumped by hand) new work waits, in the order it came, and runs once the outermost holder has
// let go, from the main thread's own level.
//
// Main thread only. Plain C++: the toolkit tells it about loops it did not open itself through
// the nesting probe, and is asked through the wake to call RunWaiting soon from its main loop.

#include <cstddef>
#include <deque>
#include <functional>

namespace lumora {

class MainThreadGate {
 public:
  // Holds the gate for its life: around a box's or a dialog's loop, a command, pumped events.
  class Hold {
   public:
    explicit Hold(MainThreadGate* gate) : gate_(gate) {
      if (gate_ != nullptr)
        gate_->Enter();
    }
    ~Hold() {
      if (gate_ != nullptr)
        gate_->Leave();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    MainThreadGate* gate_;
  };

  // True while the thread is inside an event loop that no Hold covers (a dialog opened by code
  // that does not know the gate).
  void SetNestingProbe(std::function<bool()> probe) { probe_ = std::move(probe); }
  // Asked when waiting work may be able to run; it must lead to a later call of RunWaiting from
  // the main loop, never from inside the caller.
  void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }

  // Runs `work` now when the gate is open, else queues it behind the work already waiting.
  void Run(std::function<void()> work);
  // Runs the waiting work in order for as long as the gate is open.
  void RunWaiting();

  bool open() const { return holds_ == 0 && !(probe_ && probe_()); }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void Enter() { ++holds_; }
  void Leave();
  void Execute(const std::function<void()>& work);

  int holds_ = 0;
  std::deque<std::function<void()>> waiting_;
  std::function<bool()> probe_;
  std::function<void()> wake_;
};

}  // namespace lumora
