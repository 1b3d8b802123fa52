#pragma once
// ReConnectDialog (dialog 144): makes the tool wait 100 ticks with visible progress before the
// one retry of the open. It opens nothing itself.

#include <QBasicTimer>
#include <QDialog>
#include <chrono>

#include "board/board_session.h"

class QProgressBar;

namespace lumora {

class ReConnectDialog final : public QDialog {
 public:
  static constexpr int kDialogId = 144;
  static constexpr int kProgressId = 1033;
  static constexpr int kCancelId = 2;
  static constexpr int kTicks = 100;
  static constexpr std::chrono::milliseconds kDefaultTick{100};

  explicit ReConnectDialog(QWidget* parent = nullptr,
                           std::chrono::milliseconds tick = kDefaultTick);

  int tick_count() const { return tick_count_; }
  void reject() override;  // Cancel button and the Escape key: stops timer 1

 protected:
  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QProgressBar* progress_;
  QBasicTimer timer_;  // timer 1
  std::chrono::milliseconds tick_;
  int tick_count_ = 0;
};

// The ReconnectWait port with the real dialog. The tick can be shortened for tests.
class ReConnectDialogWait final : public ReconnectWait {
 public:
  explicit ReConnectDialogWait(QWidget* parent = nullptr,
                               std::chrono::milliseconds tick = ReConnectDialog::kDefaultTick)
      : parent_(parent), tick_(tick) {}
  void set_tick(std::chrono::milliseconds tick) { tick_ = tick; }
  bool Run() override;

 private:
  QWidget* parent_;
  std::chrono::milliseconds tick_;
};

}  // namespace lumora
