#pragma once
// Serving the board in stand-by, as the view's commands and the window see it.

#include <string>

#include "board/task_signal.h"

namespace lumora {

class StandbyService {
 public:
  virtual ~StandbyService() = default;
  // Starts serving the current record: 0 serving, -1 failed (reported).
  virtual int StartStandby() = 0;
  // One task signal, exactly as the listener posted it.
  virtual void ServeTaskSignal(const TaskSignalEvent& event) = 0;
  // The live status as one JSON object; empty when this service keeps none.
  virtual std::string DescribeServing() { return {}; }
};

class NullStandbyService final : public StandbyService {
 public:
  int StartStandby() override { return -1; }
  void ServeTaskSignal(const TaskSignalEvent&) override {}
};

}  // namespace lumora
