// The serving core and its turn: signals and the window's work in one line, in the order they
// came; work the core lends runs on the window's thread, whatever that thread is doing.
#include "serving/serving_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace lumora {
namespace {

using namespace std::chrono_literals;

TaskSignalEvent Signal(std::int32_t task_id) {
  TaskSignalEvent event;
  event.record.task_id = task_id;
  return event;
}

// Records what it serves; `during` runs inside each serve (on the core's thread).
class RecordingServer final : public SignalServer {
 public:
  void ServeSignal(const TaskSignalEvent& event) override {
    if (during)
      during(event.record.task_id);
    served.push_back(event.record.task_id);
  }
  std::function<void(std::int32_t)> during;
  std::vector<std::int32_t> served;  // read by the test only during a window hold
};

// Holds the serve of task 1 on the core's thread until Release, once it has started.
struct FirstServeHeld {
  void operator()(std::int32_t task) {
    if (task != 1)
      return;
    started.set_value();
    may_end.wait();
  }
  void WaitStarted() { started.get_future().wait(); }
  // From another thread, after a while: whoever waits for the turn meanwhile waits behind it.
  std::thread ReleaseSoon() {
    return std::thread([this] {
      std::this_thread::sleep_for(30ms);
      release.set_value();
    });
  }
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> may_end = release.get_future().share();
};

// The window's thread (the test's) waits until the core has taken `count` signals.
void WaitTaken(const ServingCore& core, std::uint64_t count) {
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (core.taken() < count && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(core.taken(), count);
}

TEST(ServingCoreTest, SignalsWaitWhileTheWindowHoldsTheTurnAndAreServedInOrderAfter) {
  ServingTurn turn;
  RecordingServer server;
  ServingCore core(turn);
  core.Attach(&server);
  {
    const ServingTurn::WindowHold hold(&turn);
    const ServingTurn::WindowHold nested(&turn);  // a dialog's event inside a command
    core.Post(Signal(1));
    core.Post(Signal(2));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(core.taken(), 0u);
    EXPECT_TRUE(server.served.empty());
  }
  WaitTaken(core, 2);
  const ServingTurn::WindowHold hold(&turn);
  EXPECT_EQ(server.served, (std::vector<std::int32_t>{1, 2}));
}

// The window asks for its turn while signal 1 is being served and signal 2 waits: it gets the
// turn after both, and signal 3, which came while it held the turn, after it.
TEST(ServingCoreTest, TheWindowsTurnComesBetweenTheSignalsBeforeItAndThoseAfterIt) {
  ServingTurn turn;
  RecordingServer server;
  FirstServeHeld held;
  server.during = [&](std::int32_t task) { held(task); };
  ServingCore core(turn);
  core.Attach(&server);
  core.Post(Signal(1));
  held.WaitStarted();
  core.Post(Signal(2));
  std::thread release = held.ReleaseSoon();
  std::vector<std::int32_t> seen_by_window;
  {
    const ServingTurn::WindowHold hold(&turn);
    seen_by_window = server.served;
    core.Post(Signal(3));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(server.served.size(), 2u);
  }
  release.join();
  WaitTaken(core, 3);
  EXPECT_EQ(seen_by_window, (std::vector<std::int32_t>{1, 2}));
  const ServingTurn::WindowHold hold(&turn);
  EXPECT_EQ(server.served, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_GE(turn.window_waits(), 1u);
}

// A box the core needs while serving is shown by the window's thread: from a window that waits
// for its own turn, and from an idle window woken for it. Inside the lent work the window's own
// holds pass at once (the box's events).
TEST(ServingCoreTest, WorkTheCoreLendsRunsOnTheWindowsThreadWhateverItIsDoing) {
  ServingTurn turn;
  std::atomic<int> wakes{0};
  turn.SetWindowWake([&] { ++wakes; });
  RecordingServer server;
  std::vector<std::thread::id> ran_on;
  server.during = [&](std::int32_t) {
    turn.Lend([&] {
      const ServingTurn::WindowHold inside(&turn);  // would wait for the lender's turn
      ran_on.push_back(std::this_thread::get_id());
    });
  };
  ServingCore core(turn);
  core.Attach(&server);

  // The window asks for its turn while the core waits for the lent work.
  core.Post(Signal(1));
  while (wakes == 0)
    std::this_thread::sleep_for(1ms);
  {
    const ServingTurn::WindowHold hold(&turn);
    ASSERT_EQ(ran_on.size(), 1u);
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
  }

  // The window is idle: the wake asks its loop to run the lent work.
  core.Post(Signal(2));
  while (wakes < 2)
    std::this_thread::sleep_for(1ms);
  turn.RunLent();
  WaitTaken(core, 2);
  const ServingTurn::WindowHold hold(&turn);
  ASSERT_EQ(ran_on.size(), 2u);
  EXPECT_EQ(ran_on[1], std::this_thread::get_id());
  EXPECT_EQ(server.served, (std::vector<std::int32_t>{1, 2}));
}

// A detach is the window's work like any other: a signal that came before it is still served,
// one that comes after it is taken and dropped. The line goes on after the core has ended.
TEST(ServingCoreTest, SignalsAfterTheServerWentAreDroppedAndThoseBeforeAreServed) {
  ServingTurn turn;
  RecordingServer server;
  FirstServeHeld held;
  server.during = [&](std::int32_t task) { held(task); };
  {
    ServingCore core(turn);
    core.Attach(&server);
    core.Post(Signal(1));
    held.WaitStarted();
    core.Post(Signal(2));
    std::thread release = held.ReleaseSoon();
    core.Detach();  // after 1 and 2
    release.join();
    core.Post(Signal(3));
    WaitTaken(core, 3);
    core.Attach(&server);
    core.Post(Signal(4));
    WaitTaken(core, 4);
  }
  const ServingTurn::WindowHold hold(&turn);
  EXPECT_EQ(server.served, (std::vector<std::int32_t>{1, 2, 4}));
}

}  // namespace
}  // namespace lumora
