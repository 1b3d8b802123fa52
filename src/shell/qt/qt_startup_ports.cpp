#include "shell/qt/qt_startup_ports.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <clocale>

#include "core/run_context.h"
#include "core/termination_request.h"
#include "shell/qt/app_icon.h"
#include "shell/qt/brd_no_input_dlg.h"

namespace lumora {

void QtSystemPort::Sleep(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtSystemPort::SetTextLocale(bool english) {
  // The character handling of the C runtime; the UTF-8 locales may be missing, C.UTF-8 is not.
  const char* wanted = english ? "en_US.UTF-8" : "ja_JP.UTF-8";
  if (std::setlocale(LC_CTYPE, wanted) == nullptr)
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string QtSystemPort::ExecutablePath() {
  return QCoreApplication::applicationFilePath().toStdString();
}

std::optional<std::int32_t> QtBoardChooser::ChooseBoard(std::span<const std::int32_t> boards,
                                                        std::int32_t proposal) {
  if (TerminationRequested())
    return std::nullopt;  // asked to end: as cancelled
  CBrdNoInputDlg dialog(messages_);
  dialog.board_list = boards.data();
  dialog.board_count = static_cast<std::int32_t>(boards.size());
  dialog.selected_board = proposal;
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.selected_board;
}

ControlEndpoint::ControlEndpoint(platform::ControlServer server, platform::ControlHandler& handler,
                                 QObject* parent)
    : QObject(parent),
      server_(std::move(server)),
      handler_(handler),
      notifier_(server_.fd(), QSocketNotifier::Read) {
  connect(&notifier_, &QSocketNotifier::activated, this,
          [this] { server_.ServePending(handler_); });
}

bool PlaceholderFrame::Create(RunContext& context) {
  context_ = &context;
  window_ = std::make_unique<QMainWindow>();
  window_->setObjectName(QStringLiteral("128"));
  window_->setWindowTitle(QString::fromStdString(context.identity().title));
  window_->resize(context.settings().xlng, context.settings().ylng);
  window_->move(context.settings().sx, context.settings().sy);
  auto* label = new QLabel(window_.get());
  label->setAlignment(Qt::AlignCenter);
  window_->setCentralWidget(label);

  channel_ = std::make_unique<ControlChannel>(
      context, ControlChannel::Hooks{
                   // Stand-by needs the view, which this window does not have yet.
                   [] { return -1; },
                   [this] {
                     if (window_->isMinimized())
                       window_->showNormal();
                     window_->raise();
                     window_->activateWindow();
                   },
               });
  return true;
}

void PlaceholderFrame::SetLargeIcon() {
  window_->setWindowIcon(AppIcon());
}

void PlaceholderFrame::Show(ShowState state) {
  switch (state) {
    case ShowState::kHidden:
      window_->hide();
      break;
    case ShowState::kNormal:
      window_->showNormal();
      break;
    case ShowState::kMinimized:
      window_->showMinimized();
      break;
  }
}

void PlaceholderFrame::PaintNow() {
  if (window_->isVisible())
    window_->repaint();
  QCoreApplication::processEvents();
}

void PlaceholderFrame::SetTitle(const std::string& title) {
  window_->setWindowTitle(QString::fromStdString(title));
  // The window is found by this title from now on.
  endpoint_.reset();
  platform::ControlServer server;
  if (platform::ControlServer::Listen(title, server))
    endpoint_ = std::make_unique<ControlEndpoint>(std::move(server), *channel_);
}

void PlaceholderFrame::Destroy() {
  if (context_ == nullptr || !window_)
    return;
  endpoint_.reset();
  window_.reset();
  context_->SaveSettings();
}

}  // namespace lumora
