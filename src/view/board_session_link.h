#pragma once
// The view's BoardLink on the real board session: Begin hands the session the sink through which
// the listener reaches the view.

#include "board/board_session.h"
#include "view/view_ports.h"

namespace lumora {

class BoardSessionLink final : public BoardLink {
 public:
  // Both must outlive this link; the sink outlives the view as task_signal.h asks.
  BoardSessionLink(BoardSession& session, TaskSignalSink& sink) : session_(session), sink_(sink) {}
  void Begin() override { session_.Begin(sink_); }
  void End() override { session_.End(); }
  void StopListener() override { session_.StopListener(); }

 private:
  BoardSession& session_;
  TaskSignalSink& sink_;
};

}  // namespace lumora
