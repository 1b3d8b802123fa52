#include "shell/qt/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <array>
#include <cerrno>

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
  QCoreApplication::quit();
}

}  // namespace lumora
