/*
 * Runs start-up as one fixed sequence: find the board, take its instance lock, load the settings,
 * then create and show the frame. Each stage relies on the one before, since the lock name and the
 * settings depend on the board number. If another holder has the lock, the launch is handed over
 * to the running window and start-up ends with false. Through the run context, the record,
 * settings and identity gathered on the way reach the frame. ExitInstance is needed after either
 * outcome, because a failed start may already hold the lock.
 */
#include "shell/lumora_app.h"

#include <algorithm>

#include "board/board_errors.h"
#include "core/command_line.h"
#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

constexpr int kHostWaitMs = 1000;

std::string AppTitle() {
  return LoadString(string_id::kAppTitle);
}

}  // namespace

std::string BadParametersText(std::uint8_t launch_error,
                              const std::vector<std::u16string>& arguments) {
  static constexpr const char* kFields[] = {"board", "type", "param_name", "loop_mode",
                                            "sx",    "sy",   "xlng",       "ylng"};
  std::string text;
  // Bit i stands for field i and argument i. An error value of 65 has bits 0 and 6 set and so
  // names board and xlng; an argument that was not given appears as "".
  for (std::size_t i = 0; i < 8; ++i) {
    if ((launch_error & (1u << i)) == 0)
      continue;
    if (!text.empty())
      text += ", ";
    text += kFields[i];
    text += "=\"" + (i < arguments.size() ? ToUtf8(arguments[i]) : std::string()) + "\"";
  }
  return text;
}

namespace {}  // namespace

CLumoraApp::CLumoraApp(StartupPorts ports) : ports_(ports), context_(ports.store, ports.objects) {}

void CLumoraApp::ShowError(const std::string& text) {
  ports_.messages.Show(MessageBox{AppTitle(), text, MessageIcon::kError, MessageButtons::kOk});
}

// A failure after the host's event was opened: signal it; closing is left to process end.
bool CLumoraApp::Fail() {
  context_.host_event().Signal();
  return false;
}

bool CLumoraApp::InitInstance(const std::vector<std::u16string>& arguments) {
  ports_.board.DisableIPErrorMessage();
  ports_.board.DisableIPErrorSkip();

  const CommandLine command_line = ParseCommandLine(arguments);
  ParamInfo record = command_line.param;
  RunIdentity identity;
  AppSettings& settings = context_.settings();

  // The unit form skips enumeration and the attached-board check, so its board number is taken as
  // given.
  if (command_line.form == LaunchForm::kUnit) {
    identity.title = FormatText("%s [Unit%d]", AppTitle().c_str(), record.board);
    identity.unit_mode = true;
  } else {
    if (command_line.form == LaunchForm::kHost) {
      // Set before anything can fail or hand over, because HandOver reads the wakeup mode to
      // decide whether to send the record.
      EnterHostStandby(settings);
      if (!context_.host_event().Open(FieldText(record.event_name))) {
        ShowError(LoadString(string_id::kBoardInterfaceError));
        // Returns directly instead of through Fail, as no event was opened that could be
        // signalled.
        return false;
      }
      // Clears a signal left from earlier, which the host could otherwise take for this launch's
      // answer.
      context_.host_event().Reset();
    }

    BoardList boards{};
    std::int32_t count = ports_.board.EnumAttachIPDev(boards);
    if (count <= 0) {
      const std::int32_t code = ports_.board.GetIPLastError();
      std::string text = EnumerationFailureText(code);
      const std::string place = ports_.board.ServicePlace();
      // The library could not reach the boards at all: say where it looked.
      if (!place.empty() && EnumerationFailureStringId(code) == string_id::kNoKtUnit)
        text += "\n" + FormatString(string_id::kBoardServiceHint, place.c_str());
      ShowError(text);
      return Fail();
    }
    // The list has room for 16 numbers; a larger count must not read past it.
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(kMaxBoards));

    // Checked after the enumeration, so a missing board is reported ahead of bad parameters.
    if (command_line.launch_error != 0) {
      ShowError(LoadString(string_id::kBadParameters) + "\n" +
                BadParametersText(command_line.launch_error, arguments));
      return Fail();
    }
    if (!SelectBoard(boards, count, record, identity))
      return Fail();
  }
  // From here the board number is final; the lock name and the settings lookup both use it.
  identity.board = record.board;
  context_.ReplaceRecord(record);

  // The instance lock: another holder serves this board already.
  switch (ports_.objects.AcquireInstanceLock(FormatText("%s%d", "LumoraMutex", record.board))) {
    case LockOutcome::kAcquired:
      lock_held_ = true;
      break;
    case LockOutcome::kHeldElsewhere:
      return HandOver(record, identity.title);
    case LockOutcome::kFailed:
      break;  // as without a named mutex: this instance runs unguarded
  }

  const std::string exe = ports_.system.ExecutablePath();
  // Keeps the trailing slash: "/opt/app/tool" gives "/opt/app/". Without any slash, npos + 1 wraps
  // to 0 and the directory is empty.
  identity.program_directory = exe.substr(0, exe.find_last_of('/') + 1);

  // Read before the settings root may switch to the user's, whereas LoadSettingsFor runs after
  // that switch.
  identity.lang = ReadLanguage(ports_.store);
  ports_.system.SetTextLocale(identity.lang != 0);
  if (ReadUserRoot(ports_.store))
    ports_.store.SetSettingsRoot(SettingsRoot::kUser);

  const bool host_record = command_line.form == LaunchForm::kHost && !FieldEmpty(record.param_name);
  identity.settings_complete = context_.LoadSettingsFor(record.board, host_record);

  if (command_line.form != LaunchForm::kHost) {
    if (command_line.folder) {
      // Taken back from the context, so the folder rule builds on the record as LoadSettingsFor
      // left it, not on the local copy.
      record = context_.record();
      ApplyFolderRule(*command_line.folder, record, settings);
      context_.ReplaceRecord(record);
    } else if (command_line.folder_too_long && arguments.size() >= 2) {
      ports_.messages.Show(MessageBox{
          AppTitle(), FormatString(string_id::kFolderPathTooLong, ToUtf8(arguments[1]).c_str()),
          MessageIcon::kWarning, MessageButtons::kOk});
    }
  }

  identity.yuy2_supported = Yuy2Supported();
  // The identity must be complete by now, because the frame is created from this context next.
  context_.SetIdentity(identity);

  if (!ports_.frame.Create(context_)) {
    context_.host_event().SignalAndClose();
    return false;
  }
  ports_.frame.SetLargeIcon();
  settings.maximized_window = 0;
  // With complete settings the window stays hidden while it is painted and titled, and appears
  // afterwards: normal in unit mode, minimised otherwise. Without them it is shown at once.
  ports_.frame.Show(identity.settings_complete ? ShowState::kHidden : ShowState::kNormal);
  ports_.frame.PaintNow();
  ports_.frame.SetTitle(identity.title);
  if (identity.settings_complete)
    ports_.frame.Show(identity.unit_mode ? ShowState::kNormal : ShowState::kMinimized);

  // Blocks for a full second, so the host's event is signalled no earlier than that after the
  // frame is up.
  ports_.system.Sleep(kHostWaitMs);
  context_.host_event().SignalAndClose();
  return true;
}

bool CLumoraApp::SelectBoard(const BoardList& boards, std::int32_t count, ParamInfo& record,
                             RunIdentity& identity) {
  const auto attached =
      std::span<const std::int32_t>(boards.data(), static_cast<std::size_t>(count));
  // Board -1 means none was named: a single attached board is then taken without asking, and
  // several go to the chooser with the first as proposal. A named board must be in the list.
  if (record.board != -1) {
    if (std::find(attached.begin(), attached.end(), record.board) == attached.end()) {
      ShowError(FormatString(string_id::kBoardNotAttached, record.board));
      return false;
    }
  } else if (count == 1) {
    record.board = attached[0];
  } else {
    std::optional<std::int32_t> chosen = ports_.chooser.ChooseBoard(attached, attached[0]);
    if (!chosen)
      return false;
    record.board = *chosen;
  }
  // With boards 0 and 3 attached and 3 chosen, the title ends in "[BOARD#3]". HandOver looks up
  // the running window by this title.
  identity.title =
      count == 1 ? AppTitle() : FormatText("%s [BOARD#%d]", AppTitle().c_str(), record.board);
  identity.unit_mode = false;
  return true;
}

bool CLumoraApp::HandOver(const ParamInfo& record, const std::string& title) {
  if (ports_.objects.FindWindow(title)) {
    // The record is sent just for a host launch that names a source; other launches merely bring
    // the window forward.
    if (context_.settings().wakeup_mode == WakeupMode::kHost && !FieldEmpty(record.param_name))
      ports_.objects.SendCopyData(title, record.ToBytes());
    ports_.objects.BringToFront(title);
  }
  ports_.system.Sleep(kHostWaitMs);
  context_.host_event().SignalAndClose();
  // Lets main exit with 0 although start-up returns false.
  handed_over_ = true;
  return false;
}

bool CLumoraApp::Yuy2Supported() {
  // A new enough library settles the question. Otherwise the driver decides: its version must be
  // known and differ from the one without YUY2, so an unreadable version counts as unsupported.
  if (ports_.board.IPLibVersion(Device()) >= kYuy2LibraryVersion)
    return true;
  // The driver reports one product version (a single language and code page).
  std::optional<std::string> product = ports_.board.DriverProductVersion();
  return product && *product != kDriverWithoutYuy2;
}

void CLumoraApp::ExitInstance() {
  // The flag is false after a hand-over, so the other instance's lock is left alone, and clearing
  // it keeps a second call from releasing twice.
  if (lock_held_) {
    ports_.objects.ReleaseInstanceLock();
    lock_held_ = false;
  }
  if (const std::int32_t device = Device(); device != 0)
    ports_.board.CloseIPDev(device);
}

}  // namespace lumora
