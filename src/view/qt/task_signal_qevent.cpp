/*
 * Hands each signal to the target as a heap event, which Qt's event queue then owns and deletes.
 */
#include "view/qt/task_signal_qevent.h"

#include <QCoreApplication>

namespace lumora {

void PostingTaskSignalSink::SetTarget(QObject* target) {
  std::lock_guard lock(mutex_);
  target_ = target;
}

void PostingTaskSignalSink::Post(TaskSignalEvent event) {
  std::lock_guard lock(mutex_);
  if (target_ != nullptr)
    QCoreApplication::postEvent(target_, new TaskSignalQEvent(event));
}

}  // namespace lumora
