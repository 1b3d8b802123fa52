#pragma once
// The Qt implementations of the start-up ports, and the main window's end of the control
// socket. The main window is still a plain window with the right title and icon; the main
// frame replaces PlaceholderFrame.

#include <QMainWindow>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

#include "core/message_port.h"
#include "platform/control_socket.h"
#include "shell/control_channel.h"
#include "shell/startup_ports.h"

namespace lumora {

class QtSystemPort final : public SystemPort {
 public:
  void Sleep(int milliseconds) override;
  void SetTextLocale(bool english) override;
  std::string ExecutablePath() override;
};

class QtBoardChooser final : public BoardChooser {
 public:
  explicit QtBoardChooser(MessagePort& messages) : messages_(messages) {}
  std::optional<std::int32_t> ChooseBoard(std::span<const std::int32_t> boards,
                                          std::int32_t proposal) override;

 private:
  MessagePort& messages_;
};

// Serves the control socket of one window title on the main thread.
class ControlEndpoint final : public QObject {
  Q_OBJECT

 public:
  ControlEndpoint(platform::ControlServer server, platform::ControlHandler& handler,
                  QObject* parent = nullptr);

 private:
  platform::ControlServer server_;
  platform::ControlHandler& handler_;
  QSocketNotifier notifier_;
};

class PlaceholderFrame final : public MainFramePort {
 public:
  bool Create(RunContext& context) override;
  void SetLargeIcon() override;
  void Show(ShowState state) override;
  void PaintNow() override;
  void SetTitle(const std::string& title) override;
  // Closes the window and saves the settings, as destroying the main frame does. Call once the
  // event loop has ended, while the run context still exists.
  void Destroy();

  QMainWindow* window() const { return window_.get(); }

 private:
  RunContext* context_ = nullptr;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<ControlChannel> channel_;
  std::unique_ptr<ControlEndpoint> endpoint_;
};

}  // namespace lumora
