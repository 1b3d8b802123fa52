#pragma once
// The Qt implementations of the start-up ports, and the main window's end of the control
// socket. The main frame's port is the tool's composition root, AppAssembly (app_assembly.h).

#include <QObject>
#include <QSocketNotifier>

#include "core/message_port.h"
#include "platform/control_socket.h"
#include "shell/main_thread_gate.h"
#include "shell/qt/qt_own_texts.h"
#include "shell/startup_ports.h"

namespace lumora {

class QtSystemPort final : public SystemPort {
 public:
  void Sleep(int milliseconds) override;
  // Also the toolkit's own texts: Japanese with "Lang" 0, English otherwise.
  void SetTextLocale(bool english) override;
  std::string ExecutablePath() override;

 private:
  QtOwnTexts qt_texts_;
};

class QtBoardChooser final : public BoardChooser {
 public:
  explicit QtBoardChooser(MessagePort& messages) : messages_(messages) {}
  std::optional<std::int32_t> ChooseBoard(std::span<const std::int32_t> boards,
                                          std::int32_t proposal) override;

 private:
  MessagePort& messages_;
};

// Serves the control socket of one window title on the main thread. With a gate, requests are
// served only when it is open: while it is shut the socket is left unread (a copy-data sender
// and a posting host wait within their time limits) and is served, in turn, once it opens.
class ControlEndpoint final : public QObject {
  Q_OBJECT

 public:
  ControlEndpoint(platform::ControlServer server, platform::ControlHandler& handler,
                  MainThreadGate* gate = nullptr, QObject* parent = nullptr);

 private:
  void OnReadable();
  void ServeTurn();

  platform::ControlServer server_;
  platform::ControlHandler& handler_;
  MainThreadGate* gate_;
  QSocketNotifier notifier_;
  bool serve_waiting_ = false;  // a turn at the gate is queued
};

}  // namespace lumora
