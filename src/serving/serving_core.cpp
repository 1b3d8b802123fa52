#include "serving/serving_core.h"

#include <pthread.h>

namespace lumora {

ServingCore::ServingCore(ServingTurn& turn) : turn_(turn), thread_([this] { Run(); }) {}

ServingCore::~ServingCore() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  arrived_.notify_all();
  thread_.join();
}

void ServingCore::Post(TaskSignalEvent event) {
  {
    const std::lock_guard lock(mutex_);
    if (ending_)
      return;
    // The ticket is taken under the line's lock, so the line is in ticket order.
    waiting_.push_back(Waiting{turn_.Take(), event});
  }
  arrived_.notify_one();
}

void ServingCore::Attach(SignalServer* server) {
  const ServingTurn::WindowHold hold(&turn_);
  server_ = server;
}

std::uint64_t ServingCore::taken() const {
  const std::lock_guard lock(mutex_);
  return taken_;
}

std::size_t ServingCore::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

void ServingCore::Run() {
  pthread_setname_np(pthread_self(), "serving core");
  for (;;) {
    Waiting next{};
    bool ending = false;
    {
      std::unique_lock lock(mutex_);
      arrived_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
      if (waiting_.empty())
        return;
      ending = ending_;
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    turn_.WaitFor(next.ticket);
    if (!ending && server_ != nullptr)
      server_->ServeSignal(next.event);
    {
      // Counted within the turn: whoever holds the turn next sees every signal before it.
      const std::lock_guard lock(mutex_);
      ++taken_;
    }
    turn_.Pass();
  }
}

}  // namespace lumora
