#pragma once
// The image list's periodic timer as a precise QTimer on the main thread. Qt delivers a late
// timeout once and schedules the next one a full period after it (missed periods are dropped),
// which is the rule list_timer.h promises.

#include <QTimer>

#include "view/list_timer.h"

namespace lumora {

class QtListTimer final : public ListTimerPort {
 public:
  QtListTimer();
  void SetTickHandler(std::function<void()> on_tick) override { on_tick_ = std::move(on_tick); }
  void Start(std::chrono::milliseconds period) override;
  void Cancel() override { timer_.stop(); }

 private:
  QTimer timer_;
  std::function<void()> on_tick_;
};

}  // namespace lumora
