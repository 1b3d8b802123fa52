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
  void EnsureListener() override { session_.EnsureListener(sink_); }

  std::int32_t NotifyImageWritten(std::int32_t image_id) override {
    return session_.NotifyImageWritten(image_id);
  }
  std::int32_t GetElementImgID(std::int32_t image_id, std::int32_t element) override {
    return ::GetElementImgID(session_.device(), image_id, element);
  }
  void ClearIPError() override { ::ClearIPError(); }
  std::int32_t GetIPLastError() override { return ::GetIPLastError(); }
  void SignalRespons(std::int32_t task_id, std::int32_t status, std::int32_t error) override {
    ::SignalRespons(session_.device(), task_id, status, &error, 1);
  }
  void Reconnect() override { session_.Reconnect(); }

 private:
  BoardSession& session_;
  TaskSignalSink& sink_;
};

}  // namespace lumora
