#pragma once
// SIGTERM, SIGINT and SIGHUP end the event loop the normal way, so a tool stopped by its session,
// a service manager or Ctrl-C still closes its window and saves its settings. A modal dialog open
// at that moment (the board selection at start-up, a message box) is closed as cancelled and no
// further dialog opens (core/termination_request.h), so the tool ends in order whatever dialog
// is open.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace lumora {

class TerminationSignals final : public QObject {
 public:
  // Installs the handlers; call once, on the main thread, after the application object exists.
  TerminationSignals();
  ~TerminationSignals() override;

  // True once a request arrived, also one that came before the event loop ran (quitting a loop
  // that has not started does nothing, so the caller checks this before starting it).
  bool requested() const { return requested_; }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void OnSignal();

  std::unique_ptr<QSocketNotifier> notifier_;
  bool requested_ = false;
};

}  // namespace lumora
