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

CLumoraApp::CLumoraApp(StartupPorts ports) : ports_(ports) {}

void CLumoraApp::ShowError(const std::string& text) {
  ports_.messages.Show(MessageBox{AppTitle(), text, MessageIcon::kError, MessageButtons::kOk});
}

void CLumoraApp::SignalHostEvent() {
  if (host_event_open_)
    ports_.objects.SignalHostEvent();
}

void CLumoraApp::ReplaceHostEvent(std::u16string_view event_name) {
  if (host_event_open_)
    ports_.objects.CloseHostEvent();
  host_event_open_ = ports_.objects.OpenHostEvent(event_name);
  if (host_event_open_)
    ports_.objects.SignalHostEvent();
}

// A failure after the host's event was opened: signal it; closing is left to process end.
bool CLumoraApp::Fail() {
  SignalHostEvent();
  return false;
}

bool CLumoraApp::InitInstance(const std::vector<std::u16string>& arguments) {
  ports_.board.DisableIPErrorMessage();
  ports_.board.DisableIPErrorSkip();

  param_ = ParamInfo::Initial();
  const CommandLine command_line = ParseCommandLine(arguments);
  param_ = command_line.param;

  if (command_line.form == LaunchForm::kUnit) {
    title_ = FormatText("%s [Unit%d]", AppTitle().c_str(), param_.board);
    unit_mode_ = true;
  } else {
    if (command_line.form == LaunchForm::kHost) {
      settings_.wakeup_mode = WakeupMode::kHost;
      if (!ports_.objects.OpenHostEvent(FieldText(param_.event_name))) {
        ShowError(LoadString(string_id::kBoardInterfaceError));
        return false;
      }
      host_event_open_ = true;
      ports_.objects.ResetHostEvent();
    }

    BoardList boards{};
    std::int32_t count = ports_.board.EnumAttachIPDev(boards);
    if (count <= 0) {
      ShowError(EnumerationFailureText(ports_.board.GetIPLastError()));
      return Fail();
    }
    // The list has room for 16 numbers; a larger count must not read past it.
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(kMaxBoards));

    if (command_line.launch_error != 0) {
      ShowError(LoadString(string_id::kBadParameters));
      return Fail();
    }
    if (!SelectBoard(boards, count))
      return Fail();
  }

  // The instance lock: another holder serves this board already.
  switch (ports_.objects.AcquireInstanceLock(FormatText("%s%d", "LumoraMutex", param_.board))) {
    case LockOutcome::kAcquired:
      lock_held_ = true;
      break;
    case LockOutcome::kHeldElsewhere:
      return HandOver();
    case LockOutcome::kFailed:
      break;  // as without a named mutex: this instance runs unguarded
  }

  const std::string exe = ports_.system.ExecutablePath();
  program_directory_ = exe.substr(0, exe.find_last_of('/') + 1);

  lang_ = ReadLanguage(ports_.store);
  ports_.system.SetTextLocale(lang_ != 0);
  if (ReadUserRoot(ports_.store))
    ports_.store.SetSettingsRoot(SettingsRoot::kUser);

  keys_ = SettingsKeys::ForBoard(param_.board);
  const bool host_record = command_line.form == LaunchForm::kHost && !FieldEmpty(param_.param_name);
  settings_complete_ = LoadSettings(ports_.store, keys_, host_record, settings_, param_);

  if (command_line.form != LaunchForm::kHost) {
    if (command_line.folder) {
      ApplyFolderRule(*command_line.folder, param_, settings_);
    } else if (command_line.folder_too_long && arguments.size() >= 2) {
      ports_.messages.Show(MessageBox{
          AppTitle(), FormatString(string_id::kFolderPathTooLong, ToUtf8(arguments[1]).c_str()),
          MessageIcon::kWarning, MessageButtons::kOk});
    }
  }

  CheckDriverVersion();

  if (!ports_.frame.Create(*this)) {
    SignalHostEvent();
    ports_.objects.CloseHostEvent();
    host_event_open_ = false;
    return false;
  }
  ports_.frame.SetLargeIcon();
  settings_.maximized_window = 0;
  ports_.frame.Show(settings_complete_ ? ShowState::kHidden : ShowState::kNormal);
  ports_.frame.PaintNow();
  ports_.frame.SetTitle(title_);
  if (settings_complete_)
    ports_.frame.Show(unit_mode_ ? ShowState::kNormal : ShowState::kMinimized);

  ports_.system.Sleep(kHostWaitMs);
  if (host_event_open_) {
    ports_.objects.SignalHostEvent();
    ports_.objects.CloseHostEvent();
    host_event_open_ = false;
  }
  return true;
}

bool CLumoraApp::SelectBoard(const BoardList& boards, std::int32_t count) {
  const auto attached =
      std::span<const std::int32_t>(boards.data(), static_cast<std::size_t>(count));
  if (param_.board != -1) {
    if (std::find(attached.begin(), attached.end(), param_.board) == attached.end()) {
      ShowError(FormatString(string_id::kBoardNotAttached, param_.board));
      return false;
    }
  } else if (count == 1) {
    param_.board = attached[0];
  } else {
    std::optional<std::int32_t> chosen = ports_.chooser.ChooseBoard(attached, attached[0]);
    if (!chosen)
      return false;
    param_.board = *chosen;
  }
  title_ = count == 1 ? AppTitle() : FormatText("%s [BOARD#%d]", AppTitle().c_str(), param_.board);
  unit_mode_ = false;
  return true;
}

bool CLumoraApp::HandOver() {
  if (ports_.objects.FindWindow(title_)) {
    if (settings_.wakeup_mode == WakeupMode::kHost && !FieldEmpty(param_.param_name))
      ports_.objects.SendCopyData(title_, param_.ToBytes());
    ports_.objects.BringToFront(title_);
  }
  ports_.system.Sleep(kHostWaitMs);
  if (host_event_open_) {
    ports_.objects.SignalHostEvent();
    ports_.objects.CloseHostEvent();
    host_event_open_ = false;
  }
  handed_over_ = true;
  return false;
}

void CLumoraApp::CheckDriverVersion() {
  if (ports_.board.IPLibVersion(Device()) >= kYuy2LibraryVersion) {
    yuy2_supported_ = true;
    return;
  }
  yuy2_supported_ = false;
  // The driver reports one product version (a single language and code page).
  std::optional<std::string> product = ports_.board.DriverProductVersion();
  if (product)
    yuy2_supported_ = *product != kDriverWithoutYuy2;
}

void CLumoraApp::ExitInstance() {
  if (lock_held_) {
    ports_.objects.ReleaseInstanceLock();
    lock_held_ = false;
  }
  if (const std::int32_t device = Device(); device != 0)
    ports_.board.CloseIPDev(device);
}

}  // namespace lumora
