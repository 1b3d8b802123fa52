// lumora2: the video input of a KT410 board.

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "core/command_line.h"
#include "core/settings_store.h"
#include "shell/lumora_app.h"
#include "shell/noninteractive_board_chooser.h"
#include "shell/noninteractive_message_port.h"
#include "shell/platform_named_objects.h"
#include "shell/qm_startup_board.h"
#include "shell/qt/qt_message_port.h"
#include "shell/qt/qt_startup_ports.h"
#include "shell/qt/termination_signals.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments = lumora::ArgumentsFromArgv(argc, argv);
  const bool noninteractive = lumora::TakeNonInteractiveSwitch(arguments);

  // Without a person there may be no display either: draw off screen unless told otherwise.
  if (noninteractive && std::getenv("QT_QPA_PLATFORM") == nullptr &&
      std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // The toolkit sees only the program name: the launch forms' arguments are not its options.
  int qt_argc = 1;
  QApplication qt(qt_argc, argv);

  std::unique_ptr<lumora::MessagePort> messages;
  std::unique_ptr<lumora::BoardChooser> chooser;
  if (noninteractive) {
    messages = std::make_unique<lumora::NonInteractiveMessagePort>();
    chooser = std::make_unique<lumora::NonInteractiveBoardChooser>(*messages);
  } else {
    messages = std::make_unique<lumora::QtMessagePort>();
    chooser = std::make_unique<lumora::QtBoardChooser>(*messages);
  }
  lumora::SettingsStore store(lumora::SettingsLocations::FromEnvironment());
  std::unique_ptr<lumora::StartupBoard> board = lumora::MakeStartupBoard();
  lumora::PlatformNamedObjects objects(messages.get());
  lumora::PlaceholderFrame frame;
  lumora::QtSystemPort system;

  lumora::CLumoraApp app({*board, objects, *messages, *chooser, frame, system, store});
  int exit_code = 0;
  // From here on a termination request is an orderly close, even during start-up.
  lumora::TerminationSignals termination;
  if (app.InitInstance(arguments)) {
    if (!termination.requested())
      exit_code = QApplication::exec();
    frame.Destroy();
  } else {
    exit_code = app.handed_over() ? 0 : 1;
  }
  app.ExitInstance();
  return exit_code;
}
