#pragma once
// Test doubles of the session's ports: an event queue standing in for the view, a host that
// records what the session asked of the application, and a scripted reconnect wait.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "board/board_session.h"

namespace lumora::testing {

class QueueSink final : public TaskSignalSink {
 public:
  void Post(TaskSignalEvent event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  // The next event; nullopt only if none comes within the safety limit (a failing test).
  std::optional<TaskSignalEvent> Pop(std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return !events_.empty(); }))
      return std::nullopt;
    TaskSignalEvent event = events_.front();
    events_.pop_front();
    return event;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TaskSignalEvent> events_;
};

class FakeHost final : public BoardSessionHost {
 public:
  FakeHost() { param.board = 0; }
  const ParamInfo& CurrentParamInfo() const override { return param; }
  WakeupMode CurrentWakeupMode() const override { return wakeup_mode; }
  void SignalHostEvent() override { ++host_event_signals; }
  void PostCloseRequest() override { ++close_requests; }

  ParamInfo param = ParamInfo::Initial();
  WakeupMode wakeup_mode = WakeupMode::kUser;
  int host_event_signals = 0;
  int close_requests = 0;
};

class ScriptedWait final : public ReconnectWait {
 public:
  bool Run() override {
    ++runs;
    if (during)
      during();
    return answer;
  }
  bool answer = true;
  int runs = 0;
  std::function<void()> during;
};

}  // namespace lumora::testing
