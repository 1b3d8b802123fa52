#pragma once
// Whose turn it is to touch what is served: the serving core's thread while it serves a task
// signal, or the window's thread while it handles an event (a command, a host's record, a
// timer, a resize). One at a time, in the order they asked: a signal that came before a command
// is served before the command runs, and one that came after waits for it, also while the
// command's dialog is open.
//
// The core may lend its turn to the window's thread for work only that thread can do (a message
// box, the reconnect dialog): Lend runs the work there and waits for it, and window work that
// comes up meanwhile (the box's own events) runs inside the lent turn.
//
// Threads: Take is any thread's; WaitFor, Pass and Lend are the core's (not the window's);
// WindowHold and RunLent belong to the window's thread, the one that built the turn.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace lumora {

class ServingTurn {
 public:
  using Ticket = std::uint64_t;

  // The window's thread is the one that builds the turn.
  ServingTurn() : window_thread_(std::this_thread::get_id()) {}

  // A place in the line, in the order of the calls.
  Ticket Take();
  // Waits until `ticket` is served, then holds the turn. Every ticket taken must be waited for
  // and passed, or the line stops there.
  void WaitFor(Ticket ticket);
  // The holder ends its turn; the next ticket is served.
  void Pass();

  // Holds the turn on the window's thread for its life. Nested holds, and holds inside lent
  // work, pass at once. While it waits, it runs work the core lends.
  class WindowHold {
   public:
    explicit WindowHold(ServingTurn* turn);
    ~WindowHold();
    WindowHold(const WindowHold&) = delete;
    WindowHold& operator=(const WindowHold&) = delete;

   private:
    ServingTurn* turn_;
  };

  // From the core's thread during its turn: runs `work` on the window's thread and returns when
  // it has run. On the window's thread itself it runs `work` at once.
  void Lend(const std::function<void()>& work);
  // Asked when lent work waits; it must lead to a call of RunLent on the window's thread soon,
  // from an event that takes no WindowHold of its own. Set before the core starts.
  void SetWindowWake(std::function<void()> wake) { window_wake_ = std::move(wake); }
  // Window's thread: runs the work the core lends, if any.
  void RunLent();

  bool OnWindowThread() const { return std::this_thread::get_id() == window_thread_; }
  // How many times the window's thread has had to wait for a turn (tests read it).
  std::uint64_t window_waits() const;

 private:
  void HoldForWindow();
  void ReleaseForWindow();
  // With `lock` held: runs the lent work on the window's thread, the lock released meanwhile.
  void RunLentLocked(std::unique_lock<std::mutex>& lock);

  const std::thread::id window_thread_;
  std::function<void()> window_wake_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Ticket next_ticket_ = 0;
  Ticket serving_ = 0;
  const std::function<void()>* lent_ = nullptr;  // waiting to run on the window's thread
  std::uint64_t lent_done_ = 0;                  // counts lent work that has run
  std::uint64_t window_waits_ = 0;

  // The window's thread only.
  int window_depth_ = 0;  // nested WindowHolds
  int lending_ = 0;       // inside lent work
};

}  // namespace lumora
