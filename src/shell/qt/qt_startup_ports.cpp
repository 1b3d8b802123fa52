#include "shell/qt/qt_startup_ports.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <clocale>

#include "core/termination_request.h"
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
  // Without the catalogue the toolkit's few texts stay English; everything else is ours.
  qt_texts_.Use(english);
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
                                 MainThreadGate* gate, QObject* parent)
    : QObject(parent),
      server_(std::move(server)),
      handler_(handler),
      gate_(gate),
      notifier_(server_.fd(), QSocketNotifier::Read) {
  connect(&notifier_, &QSocketNotifier::activated, this, &ControlEndpoint::OnReadable);
}

void ControlEndpoint::OnReadable() {
  if (gate_ == nullptr) {
    server_.ServePending(handler_);
    return;
  }
  if (serve_waiting_)
    return;
  // Quiet until its turn, so that a shut gate does not wake the loop over and over.
  notifier_.setEnabled(false);
  serve_waiting_ = true;
  gate_->Run([endpoint = QPointer<ControlEndpoint>(this)] {
    if (ControlEndpoint* live = endpoint.data(); live != nullptr)
      live->ServeTurn();
  });
}

void ControlEndpoint::ServeTurn() {
  serve_waiting_ = false;
  notifier_.setEnabled(true);
  server_.ServePending(handler_);
}

}  // namespace lumora
