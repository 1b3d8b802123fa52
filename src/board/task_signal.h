#pragma once
// What the listener thread hands to the main thread for each wait that ended with news.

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
};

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
