/*
 * Builds the window and the objects around it, and takes them down in the order their references
 * need. The board link comes first, then the frame that uses it, then the control channel whose
 * hooks call the frame, and last, in SetTitle, the endpoint that feeds the channel. Create must
 * have returned true before the icon, show, paint or title calls, which use the frame unchecked.
 */
#include "shell/qt/app_assembly.h"

#include <QCoreApplication>

#include "dialogs/qt/dialog_seams.h"
#include "platform/control_socket.h"
#include "shell/qt/app_icon.h"

namespace lumora {

bool AppAssembly::Create(RunContext& context) {
  if (session_ == nullptr)
    return false;
  board_link_ = std::make_unique<BoardSessionLink>(*session_, core_);
  frame_ = std::make_unique<CMainFrame>(
      context, CMainFrame::Services{.messages = messages_,
                                    .board = *board_link_,
                                    .board_writer = board_writer_,
                                    .dialogs =
                                        [this, &context](QWidget* owner) {
                                          // Keeps a reference to the context, which must therefore
                                          // outlive the frame.
                                          return MakeDialogSeams(context, messages_, owner);
                                        },
                                    .gate = gate_,
                                    .core = &core_});
  if (!frame_->Create()) {
    // With the frame gone, PostCloseRequest and Destroy do nothing.
    frame_.reset();
    return false;
  }
  channel_ = std::make_unique<ControlChannel>(
      context, ControlChannel::Hooks{
                   [this] {
                     const int result = frame_->view()->core().RestartStandbyForHost();
                     frame_->ApplyCommandStates();
                     return result;
                   },
                   [this] {
                     // raise and activateWindow do not restore a minimised window, so that comes
                     // first.
                     if (frame_->isMinimized())
                       frame_->showNormal();
                     frame_->raise();
                     frame_->activateWindow();
                   },
                   [this] { return frame_->view()->core().DescribeServing(); },
                   &messages_,
               });
  return true;
}

void AppAssembly::SetLargeIcon() {
  frame_->setWindowIcon(AppIcon());
}

void AppAssembly::Show(ShowState state) {
  switch (state) {
    case ShowState::kHidden:
      frame_->hide();
      break;
    case ShowState::kNormal:
      frame_->showNormal();
      break;
    case ShowState::kMinimized:
      frame_->showMinimized();
      break;
  }
}

void AppAssembly::PaintNow() {
  // Pumping events here must not serve a signal in the middle of start-up.
  const MainThreadGate::Hold hold(gate_);
  if (frame_->isVisible())
    frame_->repaint();
  QCoreApplication::processEvents();
}

void AppAssembly::SetTitle(const std::string& title) {
  frame_->setWindowTitle(QString::fromStdString(title));
  // The window is found by this title from now on.
  endpoint_.reset();
  // When listening fails, endpoint_ stays empty and the window runs without a control socket.
  platform::ControlServer server;
  if (platform::ControlServer::Listen(title, server))
    endpoint_ = std::make_unique<ControlEndpoint>(std::move(server), *channel_, gate_);
}

void AppAssembly::PostCloseRequest() {
  if (frame_)
    frame_->PostCloseRequest();
}

// Also run by the destructor; a second call finds no frame and returns.
void AppAssembly::Destroy() {
  if (!frame_)
    return;
  // The frame's destruction changes what is served: no signal is served meanwhile.
  const ServingTurn::WindowHold hold(&turn_);
  // The endpoint refers to the channel and the channel's hooks to the frame, so the endpoint goes
  // before both.
  endpoint_.reset();
  frame_.reset();
  channel_.reset();
}

}  // namespace lumora
