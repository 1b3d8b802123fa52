#pragma once
// The application object: runs start-up once before the event loop, keeps the process-wide
// state (the current record, the settings, the instance lock, the host's event) and releases
// the lock and the board device at process end. UI-free: everything outside goes through the
// ports of startup_ports.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/message_port.h"
#include "core/param_info.h"
#include "core/settings_store.h"
#include "shell/startup_ports.h"

namespace lumora {

// Product version of the driver that cannot deliver YUY2 pictures.
inline constexpr const char* kDriverWithoutYuy2 = "1, 4, 0, 12";
// The board library from which on YUY2 is supported.
inline constexpr float kYuy2LibraryVersion = 16974592.0f;

struct StartupPorts {
  StartupBoard& board;
  NamedObjects& objects;
  MessagePort& messages;
  BoardChooser& chooser;
  MainFramePort& frame;
  SystemPort& system;
  SettingsStore& store;
};

class CLumoraApp {
 public:
  explicit CLumoraApp(StartupPorts ports);
  CLumoraApp(const CLumoraApp&) = delete;
  CLumoraApp& operator=(const CLumoraApp&) = delete;

  // Start-up. True: run the event loop. False: end the process (after a failure, a
  // cancelled board choice, or a hand-over to the instance already serving the board).
  bool InitInstance(const std::vector<std::u16string>& arguments);
  // Process end: releases the instance lock and closes the board device.
  void ExitInstance();

  // The board device handle, 0 while none is open; the board session provides it.
  void SetDeviceProvider(std::function<std::int32_t()> provider) {
    device_provider_ = std::move(provider);
  }

  // Signals the host's event when one is held (a board failure while starting).
  void SignalHostEvent();
  // Opens the event `event_name`, signals it and holds it instead of the one held before; an
  // empty or unknown name leaves no event held and signals nothing.
  void ReplaceHostEvent(std::u16string_view event_name);

  // Start-up's results, for the main frame and the rest of the run.
  ParamInfo& param() { return param_; }
  const ParamInfo& param() const { return param_; }
  AppSettings& settings() { return settings_; }
  const AppSettings& settings() const { return settings_; }
  const SettingsKeys& keys() const { return keys_; }
  SettingsStore& store() { return ports_.store; }
  const std::string& title() const { return title_; }
  bool unit_mode() const { return unit_mode_; }
  bool settings_complete() const { return settings_complete_; }
  bool yuy2_supported() const { return yuy2_supported_; }
  std::int32_t lang() const { return lang_; }
  const std::string& program_directory() const { return program_directory_; }
  // True when start-up ended by handing the host's record to the running instance.
  bool handed_over() const { return handed_over_; }

 private:
  bool Fail();
  void ShowError(const std::string& text);
  bool SelectBoard(const BoardList& boards, std::int32_t count);
  bool HandOver();
  void CheckDriverVersion();
  std::int32_t Device() const { return device_provider_ ? device_provider_() : 0; }

  StartupPorts ports_;
  std::function<std::int32_t()> device_provider_;

  ParamInfo param_ = ParamInfo::Initial();
  AppSettings settings_;
  SettingsKeys keys_;
  std::string title_;
  bool unit_mode_ = false;
  bool host_event_open_ = false;
  bool lock_held_ = false;
  std::string program_directory_;
  std::int32_t lang_ = 0;
  bool settings_complete_ = false;
  bool yuy2_supported_ = false;
  bool handed_over_ = false;
};

}  // namespace lumora
