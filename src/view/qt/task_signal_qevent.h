#pragma once
// The task signal as a Qt event: type 0x8064 (WM_APP + 100), carrying its own copy of the
// TaskSignalEvent. The listener thread posts it to the main window, which hands it on unchanged
// to the view.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <mutex>

#include "board/task_signal.h"

namespace lumora {

class TaskSignalQEvent final : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(kTaskSignalMessage);

  explicit TaskSignalQEvent(const TaskSignalEvent& signal) : QEvent(kType), signal_(signal) {}
  const TaskSignalEvent& signal() const { return signal_; }

 private:
  TaskSignalEvent signal_;
};

// The listener's sink: posts each signal to the current target (the main window) as a
// TaskSignalQEvent, or drops it while there is none. Owned by the composition root, so it
// outlives the listener (data play leaves the listener running after the view is gone).
//
// Threads: Post runs on the listener thread; SetTarget on the main thread. `mutex_` guards the
// target, so a window is never posted to while it is being taken away.
class PostingTaskSignalSink final : public TaskSignalSink {
 public:
  void SetTarget(QObject* target);
  void Post(TaskSignalEvent event) override;

 private:
  std::mutex mutex_;
  QObject* target_ = nullptr;  // guarded by mutex_
};

}  // namespace lumora
