#pragma once
// The running tool's composition root, as start-up drives it (MainFramePort): owns the serving
// core, creates the main window (CMainFrame) with the dialogs its view uses, serves the control
// socket of its title, and destroys the window (saving the settings once) after the event loop.

#include <memory>

#include "board/board_session.h"
#include "serving/serving_core.h"
#include "shell/control_channel.h"
#include "shell/qt/main_frame.h"
#include "shell/qt/qt_startup_ports.h"
#include "shell/startup_ports.h"
#include "view/board_session_link.h"

namespace lumora {

class AppAssembly final : public MainFramePort, public CloseRequestPort {
 public:
  // `turn` (the application's) must outlive the frame; so must `gate`, when given: host records
  // pass it.
  AppAssembly(MessagePort& messages, ServingTurn& turn, MainThreadGate* gate = nullptr)
      : messages_(messages), turn_(turn), gate_(gate), core_(turn) {}
  ~AppAssembly() override { Destroy(); }

  // The board session the view begins and the writer of the movie's board writes; both must
  // outlive the frame. Set before Create.
  void SetBoard(BoardSession& session, BoardImageWriter* board_writer) {
    session_ = &session;
    board_writer_ = board_writer;
  }

  bool Create(RunContext& context) override;
  void SetLargeIcon() override;
  void Show(ShowState state) override;
  void PaintNow() override;
  void SetTitle(const std::string& title) override;
  // The board session's close request: the frame closes later, on the event loop.
  void PostCloseRequest() override;
  // Destroys the frame, which saves the settings. Call once the event loop has ended, while the
  // run context still exists.
  void Destroy();

  CMainFrame* window() const { return frame_.get(); }
  // Where the listener posts: it must outlive the listener, so it lives here, not in the frame.
  ServingCore& task_signals() { return core_; }

 private:
  // Every box of the frame and its view passes here: a status request names the one with
  // which a host's source failed.
  MessageNotes messages_;
  ServingTurn& turn_;
  MainThreadGate* gate_ = nullptr;
  BoardSession* session_ = nullptr;
  BoardImageWriter* board_writer_ = nullptr;
  ServingCore core_;
  std::unique_ptr<BoardSessionLink> board_link_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<ControlChannel> channel_;
  std::unique_ptr<ControlEndpoint> endpoint_;
};

}  // namespace lumora
