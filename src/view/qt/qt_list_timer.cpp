/*
 * Each timeout of a precise QTimer calls whichever tick handler is set at that moment.
 */
#include "view/qt/qt_list_timer.h"

namespace lumora {

QtListTimer::QtListTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (on_tick_)
      on_tick_();
  });
}

void QtListTimer::Start(std::chrono::milliseconds period) {
  timer_.start(period);
}

}  // namespace lumora
