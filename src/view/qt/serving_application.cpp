#include "view/qt/serving_application.h"

#include <QEvent>
#include <QThread>

namespace lumora {

ServingApplication::ServingApplication(int& argc, char** argv) : QApplication(argc, argv) {
  turn_.SetWindowWake([this] {
    QMetaObject::invokeMethod(
        &lent_work_, [this] { turn_.RunLent(); }, Qt::QueuedConnection);
  });
}

ServingTurn* ServingApplication::Turn() {
  auto* application = dynamic_cast<ServingApplication*>(QCoreApplication::instance());
  return application != nullptr ? &application->turn_ : nullptr;
}

bool ServingApplication::HoldsFor(const QObject* receiver, const QEvent* event) const {
  if (receiver == &lent_work_ || QThread::currentThread() != thread())
    return false;
  switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
      return false;
    default:
      return true;
  }
}

bool ServingApplication::notify(QObject* receiver, QEvent* event) {
  if (!HoldsFor(receiver, event))
    return QApplication::notify(receiver, event);
  const ServingTurn::WindowHold hold(&turn_);
  return QApplication::notify(receiver, event);
}

}  // namespace lumora
