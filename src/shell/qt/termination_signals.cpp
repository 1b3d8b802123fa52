#include "shell/qt/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

#include <array>
#include <cerrno>

#include "core/termination_request.h"

namespace lumora {
namespace {

// The handler may only write to the pipe; the main thread reads it through the notifier.
int g_signal_pipe[2] = {-1, -1};
constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

extern "C" void WriteSignalByte(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signal_pipe) != 0)
    return;
  notifier_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this,
                   &TerminationSignals::OnSignal);
  struct sigaction action {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kSignals)
    ::sigaction(signal_number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_)
    return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int signal_number : kSignals)
    ::sigaction(signal_number, &action, nullptr);
  notifier_.reset();
  ::close(g_signal_pipe[0]);
  ::close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

void TerminationSignals::OnSignal() {
  char bytes[16];
  while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
  requested_ = true;
  RequestTermination();
  // A modal dialog runs its own event loop, which quit() does not end (and before the main loop
  // runs quit() does nothing at all): close every open dialog as cancelled, innermost first.
  // Their exec paths see the request and open no further dialog.
  for (int round = 0; round < 16; ++round) {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr)
      break;
    dialog->reject();
    if (QApplication::activeModalWidget() == modal)
      modal->hide();  // a dialog whose reject keeps it open still leaves its loop
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible())
      dialog->reject();
  }
  QCoreApplication::quit();
}

}  // namespace lumora
