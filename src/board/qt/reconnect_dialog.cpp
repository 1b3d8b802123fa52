/*
 * Counts timer ticks in a modal dialog and turns the outcome into a yes or no for the caller.
 * Showing the dialog zeroes the count and starts the timer, timerEvent advances the bar, and the
 * last tick accepts. The Cancel button goes through reject, which stops the timer before closing.
 * ReConnectDialogWait::Run builds a new dialog for each call and blocks in exec until it ends.
 */
#include "board/qt/reconnect_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>

#include "core/termination_request.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"

namespace lumora {
namespace {

QString Text(std::int32_t control) {
  return QString::fromStdString(DialogText(ReConnectDialog::kDialogId, control));
}

}  // namespace

ReConnectDialog::ReConnectDialog(QWidget* parent, std::chrono::milliseconds tick)
    : QDialog(parent), progress_(new QProgressBar(this)), tick_(tick) {
  setObjectName(QString::number(kDialogId));
  setWindowTitle(Text(dialog_text::kCaption));
  setModal(true);
  // Dialog units of the template: 186 x 66, from the font's average character size.
  const QFontMetrics metrics(font());
  // A horizontal unit is a quarter of the average character width, a vertical one an eighth of the
  // font height. With 8 and 16 pixels both are 2, so 186 x 66 becomes 372 x 132.
  const double unit_x = metrics.averageCharWidth() / 4.0;
  const double unit_y = metrics.height() / 8.0;
  auto place = [&](QWidget* widget, int x, int y, int w, int h) {
    widget->setGeometry(static_cast<int>(x * unit_x), static_cast<int>(y * unit_y),
                        static_cast<int>(w * unit_x), static_cast<int>(h * unit_y));
  };
  setFixedSize(static_cast<int>(186 * unit_x), static_cast<int>(66 * unit_y));

  auto* label = new QLabel(Text(dialog_text::reconnect::kMessage), this);
  place(label, 12, 12, 64, 8);
  label->adjustSize();
  progress_->setObjectName(QString::number(kProgressId));
  progress_->setRange(0, kTicks);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  place(progress_, 12, 24, 162, 14);
  auto* cancel = new QPushButton(Text(kCancelId), this);
  cancel->setObjectName(QString::number(kCancelId));
  place(cancel, 66, 48, 50, 14);
  connect(cancel, &QPushButton::clicked, this, &ReConnectDialog::reject);
}

void ReConnectDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  tick_count_ = 0;
  progress_->setRange(0, kTicks);
  progress_->setValue(0);
  timer_.start(static_cast<int>(tick_.count()), Qt::PreciseTimer, this);
}

void ReConnectDialog::timerEvent(QTimerEvent* event) {
  // Ticks of other timers go to the base class and must not count.
  if (event->timerId() != timer_.timerId()) {
    QDialog::timerEvent(event);
    return;
  }
  ++tick_count_;
  progress_->setValue(tick_count_);
  // With the default tick of 100 ms this is reached after about 10 seconds.
  if (tick_count_ >= kTicks) {
    timer_.stop();
    accept();
  }
}

void ReConnectDialog::reject() {
  timer_.stop();
  QDialog::reject();
}

bool ReConnectDialogWait::Run() {
  if (TerminationRequested())
    return false;  // asked to end: as cancelled
  ReConnectDialog dialog(parent_, tick_);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace lumora
