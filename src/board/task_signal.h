#pragma once
// What the listener thread hands to the serving core for each wait that ended with news.

#include <chrono>
#include <cstdint>

#include "qm720mul.h"

namespace lumora {

// The library's record of one wait (528 bytes); the tool reads error, cancelled, signal_count,
// task_id, request and image_id and never writes it.
using TaskSignalRecord = QMTaskSignalRecord;

inline constexpr std::uint32_t kTaskSignalMessage = 0x8064;  // WM_APP + 100
// What an event reports; the values are the event's word as the view receives it.
enum class TaskSignalKind : std::uint32_t {
  kArrived = 0x100,      // a task signal arrived: `record` holds it
  kFailed = 0x80000000,  // the wait failed (the board went down): the listener has ended
};

struct TaskSignalEvent {
  std::uint32_t message = kTaskSignalMessage;
  TaskSignalKind kind = TaskSignalKind::kArrived;
  TaskSignalRecord record{};  // the event's own copy; the listener never touches it again
  // When the listener saw it (the journal measures the answer from here); default: unknown.
  std::chrono::steady_clock::time_point arrived{};
};

// What the listener does with a wait that ended, tested in this order: a cancelled wait is never
// a failure (it ends the listener quietly, even when it also carries an error), a failed wait
// never a signal, and a wait with a signal count of 0 posts nothing and waits again.
enum class ListenerStep { kStop, kPostFailureAndStop, kPostSignal, kWaitAgain };
inline ListenerStep DecideListenerStep(const TaskSignalRecord& record) {
  if (record.cancelled != 0)
    return ListenerStep::kStop;
  if (record.error != 0)
    return ListenerStep::kPostFailureAndStop;
  if (record.signal_count > 0)
    return ListenerStep::kPostSignal;
  return ListenerStep::kWaitAgain;
}

// Where the listener posts. Post is called on the listener thread and must not wait for the main
// thread (the Qt view posts a QEvent; tests push into a queue). The sink must outlive the
// listener: in data play End leaves the listener running after the view is gone, so a window
// implementation should be owned by the application and post to the view only while it exists.
class TaskSignalSink {
 public:
  virtual ~TaskSignalSink() = default;
  virtual void Post(TaskSignalEvent event) = 0;
};

}  // namespace lumora
