/*
 * Works as a ticket lock: next_ticket_ numbers the callers, serving_ names the one whose turn it
 * is, and Pass moves on by one. A single condition variable serves both ticket waiters and Lend,
 * so each wait rechecks its own condition.
 */
#include "serving/serving_turn.h"

#include <utility>

namespace lumora {

ServingTurn::Ticket ServingTurn::Take() {
  const std::lock_guard lock(mutex_);
  return next_ticket_++;
}

void ServingTurn::WaitFor(Ticket ticket) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return serving_ == ticket; });
}

void ServingTurn::Pass() {
  {
    const std::lock_guard lock(mutex_);
    ++serving_;
  }
  // Wakes all, since waking one could pick a thread whose ticket is not next.
  changed_.notify_all();
}

ServingTurn::WindowHold::WindowHold(ServingTurn* turn) : turn_(turn) {
  if (turn_ != nullptr)
    turn_->HoldForWindow();
}

ServingTurn::WindowHold::~WindowHold() {
  if (turn_ != nullptr)
    turn_->ReleaseForWindow();
}

void ServingTurn::HoldForWindow() {
  // Inside a hold or inside lent work the window's thread already has the turn.
  if (window_depth_++ > 0 || lending_ > 0)
    return;
  std::unique_lock lock(mutex_);
  const Ticket ticket = next_ticket_++;
  if (serving_ != ticket)
    ++window_waits_;
  while (serving_ != ticket) {
    // The core lends during its own turn and waits for the work, so only sleeping here would
    // deadlock both threads.
    if (lent_ != nullptr)
      RunLentLocked(lock);
    else
      changed_.wait(lock);
  }
}

void ServingTurn::ReleaseForWindow() {
  // A hold inside lent work took no ticket, so passing here would end the core's turn.
  if (--window_depth_ > 0 || lending_ > 0)
    return;
  Pass();
}

void ServingTurn::Lend(const std::function<void()>& work) {
  if (OnWindowThread()) {
    work();
    return;
  }
  std::uint64_t done = 0;
  {
    const std::lock_guard lock(mutex_);
    lent_ = &work;
    // Read under the lock that publishes the work, so a run finished before the wait below still
    // counts.
    done = lent_done_;
  }
  changed_.notify_all();  // a window waiting for its turn runs it from there
  if (window_wake_)
    window_wake_();  // else its event loop does
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return lent_done_ != done; });
}

void ServingTurn::RunLent() {
  std::unique_lock lock(mutex_);
  if (lent_ != nullptr)
    RunLentLocked(lock);
}

void ServingTurn::RunLentLocked(std::unique_lock<std::mutex>& lock) {
  // Cleared before unlocking, so a nested RunLent cannot run it twice.
  const std::function<void()>* work = std::exchange(lent_, nullptr);
  lock.unlock();
  ++lending_;
  (*work)();
  --lending_;
  lock.lock();
  ++lent_done_;
  changed_.notify_all();
}

std::uint64_t ServingTurn::window_waits() const {
  const std::lock_guard lock(mutex_);
  return window_waits_;
}

}  // namespace lumora
