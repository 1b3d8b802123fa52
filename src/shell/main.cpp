// lumora2: the video input of a KT410 board.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/board_session.h"
#include "board/qt/reconnect_dialog.h"
#include "core/command_line.h"
#include "core/settings_store.h"
#include "lumora_version.h"
#include "shell/board_session_host.h"
#include "shell/gated_message_port.h"
#include "shell/lumora_app.h"
#include "shell/main_thread_gate.h"
#include "shell/noninteractive_board_chooser.h"
#include "shell/noninteractive_message_port.h"
#include "shell/platform_named_objects.h"
#include "shell/qm_startup_board.h"
#include "shell/qt/app_assembly.h"
#include "shell/qt/qt_gate_driver.h"
#include "shell/qt/qt_message_port.h"
#include "shell/qt/qt_startup_ports.h"
#include "shell/qt/termination_signals.h"
#include "sources/common/qm_board_image_writer.h"
#include "view/qt/serving_application.h"

namespace {

constexpr char kHelp[] =
    "usage: lumora2 [--non-interactive] [UNIT [FOLDER]]\n"
    "       lumora2 [--non-interactive] BOARD TYPE PARAM_NAME LOOP_MODE SX SY XLNG YLNG "
    "EVENT_NAME\n"
    "       lumora2 --help | --version\n"
    "  no arguments       the attached board, or the one chosen from a list when there are more\n"
    "  UNIT               unit mode: board UNIT without enumeration, titled \"Lumora2 [UnitN]\"\n"
    "  FOLDER             serve the pictures of FOLDER in stand-by, looping (UNIT may be \"\")\n"
    "  nine arguments     a host's launch: BOARD 0..15, TYPE 1 camera, 2 movie file, 3 image\n"
    "                     list, PARAM_NAME, LOOP_MODE 0 loop or 1 stop at the end, SX SY 0..2047,\n"
    "                     XLNG YLNG 1..2048, EVENT_NAME the host's event (see lumora2-host)\n"
    "  --non-interactive  no person: every message box goes to standard error as one line and\n"
    "                     takes its default answer\n"
    "--help and --version count only as the only argument; any other arguments are a launch "
    "form.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only alone: with other arguments, or as part of them, every word keeps its launch meaning.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Lumora2 Version %s\n", LUMORA2_VERSION);
    return 0;
  }

  std::vector<std::u16string> arguments = lumora::ArgumentsFromArgv(argc, argv);
  const bool noninteractive = lumora::TakeNonInteractiveSwitch(arguments);

  // Without a person there may be no display either: draw off screen unless told otherwise.
  if (noninteractive && std::getenv("QT_QPA_PLATFORM") == nullptr &&
      std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // The toolkit sees only the program name: the launch forms' arguments are not its options.
  int qt_argc = 1;
  lumora::ServingApplication qt(qt_argc, argv);

  // Host records wait while a box or a dialog is open.
  lumora::MainThreadGate gate;
  lumora::QtGateDriver gate_driver(gate);
  std::unique_ptr<lumora::MessagePort> boxes;
  if (noninteractive)
    boxes = std::make_unique<lumora::NonInteractiveMessagePort>();
  else
    boxes = std::make_unique<lumora::QtMessagePort>();
  auto messages = std::make_unique<lumora::GatedMessagePort>(*boxes, gate);
  std::unique_ptr<lumora::BoardChooser> chooser;
  if (noninteractive)
    chooser = std::make_unique<lumora::NonInteractiveBoardChooser>(*messages);
  else
    chooser = std::make_unique<lumora::QtBoardChooser>(*messages);
  lumora::SettingsStore store(lumora::SettingsLocations::FromEnvironment());
  std::unique_ptr<lumora::StartupBoard> board = lumora::MakeStartupBoard();
  lumora::PlatformNamedObjects objects(messages.get());
  lumora::AppAssembly assembly(*messages, qt.turn(), &gate);
  lumora::QtSystemPort system;

  lumora::CLumoraApp app({*board, objects, *messages, *chooser, assembly, system, store});
  // One board session per process: the view begins it, the assembly takes its close requests
  // and its task signals; it closes the device when it goes, after the instance lock is released.
  lumora::RunContextBoardHost session_host(app.context(), assembly);
  lumora::ReConnectDialogWait reconnect_wait;
  lumora::BoardSession session(session_host, *messages, reconnect_wait);
  lumora::QmBoardImageWriter board_writer([&session] { return session.device(); });
  assembly.SetBoard(session, &board_writer);

  int exit_code = 0;
  // From here on a termination request is an orderly close, even during start-up.
  lumora::TerminationSignals termination;
  bool started = false;
  {
    // Start-up builds what is served: no task signal is served before it is done.
    const lumora::ServingTurn::WindowHold hold(&qt.turn());
    started = app.InitInstance(arguments);
  }
  if (started) {
    if (!termination.requested())
      exit_code = QApplication::exec();
    assembly.Destroy();
  } else {
    exit_code = app.handed_over() ? 0 : 1;
  }
  app.ExitInstance();
  return exit_code;
}
