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
  // A window-level object (the platform's window) only hands its events on to the widgets, each
  // through notify again; what it does itself is lay out and paint, which serves nothing.
  if (receiver == &lent_work_ || receiver->isWindowType() || QThread::currentThread() != thread())
    return false;
  switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:  // sizes the children, each resize through notify again
      return false;
    default:
      return dynamic_cast<const TurnFree*>(receiver) == nullptr;
  }
}

bool ServingApplication::notify(QObject* receiver, QEvent* event) {
  if (!HoldsFor(receiver, event))
    return QApplication::notify(receiver, event);
  const ServingTurn::WindowHold hold(&turn_);
  return QApplication::notify(receiver, event);
}

}  // namespace lumora
