#include "shell/qt/qt_gate_driver.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace lumora {
namespace {

// While a dialog the gate was not told about stays open, waiting work looks again this often.
constexpr int kRetryMs = 20;

}  // namespace

QtGateDriver::QtGateDriver(MainThreadGate& gate) : gate_(gate) {
  gate_.SetNestingProbe([] { return QApplication::activeModalWidget() != nullptr; });
  gate_.SetWake([this] {
    const int delay = QApplication::activeModalWidget() != nullptr ? kRetryMs : 0;
    QTimer::singleShot(delay, this, [this] { gate_.RunWaiting(); });
  });
}

QtGateDriver::~QtGateDriver() {
  gate_.SetNestingProbe({});
  gate_.SetWake({});
}

}  // namespace lumora
