#pragma once
// The serving core: the thread that answers the board. The listener hands it each task signal
// directly (no window event on the way); the core waits for the signal's turn (serving_turn.h),
// has the attached server serve it and answer, and goes on with the next. Signals wait in one
// line with the window's work, in the order they came.
//
// Threads: Post is the listener's; Attach and Detach run on the window's thread, outside any
// WindowHold of their own making (they take one); ServeSignal runs on the core's thread. The
// core outlives the listener (data play leaves the listener running after the view is gone), so
// it is owned by the composition root, not by the view.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "board/task_signal.h"
#include "serving/serving_turn.h"

namespace lumora {

// What serves each signal the core takes: the view while it exists.
class SignalServer {
 public:
  virtual ~SignalServer() = default;
  // On the core's thread, during the signal's turn.
  virtual void ServeSignal(const TaskSignalEvent& event) = 0;
};

class ServingCore final : public TaskSignalSink {
 public:
  // `turn` must outlive the core.
  explicit ServingCore(ServingTurn& turn);
  // Signals still waiting are passed over unserved (their board is going away with the tool).
  // Call on the window's thread outside any WindowHold.
  ~ServingCore() override;
  ServingCore(const ServingCore&) = delete;
  ServingCore& operator=(const ServingCore&) = delete;

  // Listener's thread: never waits for the window or the core.
  void Post(TaskSignalEvent event) override;

  // Window's thread: who serves from now on (null: signals are taken and dropped).
  void Attach(SignalServer* server);
  void Detach() { Attach(nullptr); }

  // Signals the core has taken from the line, served or dropped (during a window's turn: all
  // that came before it), and those still waiting (tests read them).
  std::uint64_t taken() const;
  std::size_t waiting() const;

 private:
  struct Waiting {
    ServingTurn::Ticket ticket;
    TaskSignalEvent event;
  };
  void Run();

  ServingTurn& turn_;
  SignalServer* server_ = nullptr;  // written and read only during a turn

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Waiting> waiting_;  // in ticket order
  bool ending_ = false;
  std::uint64_t taken_ = 0;

  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace lumora
