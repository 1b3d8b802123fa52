#pragma once
// The per-board settings the application keeps from start-up to the end of the run, and their
// load and save against the settings store. Loaded once before the main window exists, saved
// once when it is destroyed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/camera_choice.h"
#include "core/compress_range_setting.h"
#include "core/param_info.h"
#include "core/settings_store.h"

namespace lumora {

struct SettingsKeys {
  std::string board_key;    // "SOFTWARE\TORVANE\KT410SYS\TOOLS\Lumora2\B%03d"
  std::string standby_key;  // board key + "\ParamInfo"
  static SettingsKeys ForBoard(std::int32_t board);
};

enum class DirectoryKind {
  kMovie,      // "AviDir"
  kImageList,  // "BmpListDir": image list files and folders
};

// 'YUY2' with its first character in the lowest byte.
inline constexpr std::uint32_t kDefaultSubType = 0x32595559;

struct AppSettings {
  WakeupMode wakeup_mode = WakeupMode::kNone;
  SourceKind mode = SourceKind::kMovie;
  std::int32_t sx = 20;  // main window place and size
  std::int32_t sy = 20;
  std::int32_t xlng = 500;
  std::int32_t ylng = 500;
  std::int32_t maximized_window = 5;  // 5 normal, 3 maximised, 0 not recorded since start
  TextField avi_dir{};
  TextField bmp_list_dir{};
  std::int32_t cap_mode_fix = 0;
  std::int32_t capture_mode = 0;  // 0 step after capture, 1 seek after capture, 2 capture only
  std::int32_t frame_step = 1;
  std::uint32_t sub_type = kDefaultSubType;
  std::int32_t video_sub_type = 0;  // 0 RGB24, 1 YUY2
  CompressRange compress_range = CompressRange::kOff;
  CameraChoice camera_choice;  // "CameraId", "CameraIdNumber": read and written with the record

  // A path of 1 to 259 characters is kept; an empty or longer one clears the directory.
  void RememberDirectory(DirectoryKind which, std::u16string_view path);
  // The kept directory, or none when it is empty.
  std::optional<std::u16string> RememberedDirectory(DirectoryKind which) const;

  bool operator==(const AppSettings&) const = default;

 private:
  TextField& Directory(DirectoryKind which);
  const TextField& Directory(DirectoryKind which) const;
};

// Reads every value (defaults for the missing ones) and returns whether all were present.
// With `keep_standby`, "WakeupMode" and the stand-by record are not read: `param` and
// `settings.wakeup_mode` stay as the command line made them.
bool LoadSettings(const SettingsStore& store, const SettingsKeys& keys, bool keep_standby,
                  AppSettings& settings, ParamInfo& param);

// Writes the values in their fixed order under the settings root, then flushes the store.
void SaveSettings(SettingsStore& store, const SettingsKeys& keys, const AppSettings& settings,
                  const ParamInfo& param);

// "Lang" of the tool key, machine-wide; 0 (Japanese) when missing.
std::int32_t ReadLanguage(const SettingsStore& store);
// "User" of the board family key, machine-wide: true when present and not 0, which moves every
// other setting to the per-user root.
bool ReadUserRoot(const SettingsStore& store);

// The stand-by mode changes only through these, each named for what makes it change.
// Stand-by asked for by the user: command 32822, the stored settings, a folder at launch.
inline void EnterUserStandby(AppSettings& settings) {
  settings.wakeup_mode = WakeupMode::kUser;
}
// Stand-by asked for by a host: its launch or a record it hands over.
inline void EnterHostStandby(AppSettings& settings) {
  settings.wakeup_mode = WakeupMode::kHost;
}
// Stand-by left (command 32822), or given up (a user's stand-by whose picture failed, stored
// settings that are not whole): the next start does not resume it.
inline void LeaveStandby(AppSettings& settings) {
  settings.wakeup_mode = WakeupMode::kNone;
}

// The mode (the kind of source the tool shows) changes only through these, each named for what
// makes it change.
// Data play entered (at start-up, from camera capture, out of stand-by), or a movie chosen in it.
inline void EnterMovieMode(AppSettings& settings) {
  settings.mode = SourceKind::kMovie;
}
// An image list chosen in data play.
inline void EnterListMode(AppSettings& settings) {
  settings.mode = SourceKind::kImageListOrFolder;
}
// Camera capture entered.
inline void EnterCameraMode(AppSettings& settings) {
  settings.mode = SourceKind::kCamera;
}
// Stand-by starts serving a source of `kind` (a movie, a list or folder, a camera).
inline void ServeSourceKind(AppSettings& settings, SourceKind kind) {
  settings.mode = kind;
}

// A folder named on the command line is served in stand-by, looping. A folder too long for
// the record changes nothing and returns false.
bool ApplyFolderRule(std::u16string_view folder, ParamInfo& param, AppSettings& settings);

}  // namespace lumora
