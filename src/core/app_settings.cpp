/*
 * Loads the per-board settings from the store into AppSettings and ParamInfo, and writes them back
 * under the same value names. SettingsReader carries the rule for missing values: it fills in a
 * default and remembers that something was absent. LoadSettings uses one reader for the board key
 * and a second for the stand-by key, so that a gap in the stand-by record alone decides whether
 * the stand-by is dropped. SaveSettings writes that record only for a stand-by asked for by the
 * user.
 */
#include "core/app_settings.h"

#include <cstdio>

#include "core/text_convert.h"

namespace lumora {
namespace {

// Reads in a fixed order; each missing value takes its default and marks the load incomplete.
class SettingsReader {
 public:
  SettingsReader(const SettingsStore& store, std::string_view key)
      : store_(store), key_(key), root_(store.settings_root()) {}

  // The completeness flag is only ever cleared, so one missing value marks the whole reader,
  // whatever is read after it.
  void Number(std::string_view name, std::int32_t& field, std::int32_t fallback) {
    if (auto value = store_.ReadNumber(root_, key_, name)) {
      field = *value;
    } else {
      field = fallback;
      complete_ = false;
    }
  }

  // Goes through Number with the fallback as an integer, so an enum follows the same rule for
  // missing values.
  template <typename Enum>
  void Enumerated(std::string_view name, Enum& field, Enum fallback) {
    std::int32_t raw = 0;
    Number(name, raw, static_cast<std::int32_t>(fallback));
    field = static_cast<Enum>(raw);
  }

  // A missing string clears the whole field.
  bool Text(std::string_view name, TextField& field) {
    if (store_.ReadString(root_, key_, name, field))
      return true;
    field.fill(u'\0');
    complete_ = false;
    return false;
  }

  // A value that a store written before it existed lacks: missing leaves the field alone and
  // the load complete.
  void OptionalNumber(std::string_view name, std::int32_t& field) {
    if (auto value = store_.ReadNumber(root_, key_, name))
      field = *value;
  }
  // The string passes through a fixed-size TextField because that is what ReadString fills; only a
  // successful read converts it to UTF-8 and replaces the field.
  void OptionalText(std::string_view name, std::string& field) {
    TextField text{};
    if (store_.ReadString(root_, key_, name, text))
      field = ToUtf8(FieldText(text));
  }

  bool complete() const { return complete_; }

 private:
  const SettingsStore& store_;
  std::string_view key_;
  SettingsRoot root_;
  bool complete_ = true;
};

}  // namespace

SettingsKeys SettingsKeys::ForBoard(std::int32_t board) {
  char suffix[16];
  // Board 3 gives "\B003", and its stand-by key ends in "\B003\ParamInfo". The longest 32-bit
  // number takes 11 characters, so the suffix needs at most 14 bytes with its terminator.
  std::snprintf(suffix, sizeof suffix, "\\B%03d", board);
  std::string board_key = std::string(kToolKey) + suffix;
  return {board_key, board_key + "\\ParamInfo"};
}

TextField& AppSettings::Directory(DirectoryKind which) {
  return which == DirectoryKind::kMovie ? avi_dir : bmp_list_dir;
}
const TextField& AppSettings::Directory(DirectoryKind which) const {
  return which == DirectoryKind::kMovie ? avi_dir : bmp_list_dir;
}

void AppSettings::RememberDirectory(DirectoryKind which, std::u16string_view path) {
  TextField& field = Directory(which);
  // A refused path also clears the field, so that an earlier directory is not offered in its
  // place.
  if (path.empty() || !SetFieldText(field, path))
    field.fill(u'\0');
}

std::optional<std::u16string> AppSettings::RememberedDirectory(DirectoryKind which) const {
  const TextField& field = Directory(which);
  if (FieldEmpty(field))
    return std::nullopt;
  return std::u16string(FieldText(field));
}

bool LoadSettings(const SettingsStore& store, const SettingsKeys& keys, bool keep_standby,
                  AppSettings& s, ParamInfo& param) {
  SettingsReader read(store, keys.board_key);
  // Skipping the read also keeps a missing "WakeupMode" from marking the load incomplete.
  if (!keep_standby)
    read.Enumerated("WakeupMode", s.wakeup_mode, WakeupMode::kNone);
  read.Enumerated("mode", s.mode, SourceKind::kMovie);
  read.Number("sx", s.sx, 20);
  read.Number("sy", s.sy, 20);
  read.Number("xlng", s.xlng, 500);
  read.Number("ylng", s.ylng, 500);
  read.Number("MAXIMIZED Window", s.maximized_window, 5);
  read.Text("AviDir", s.avi_dir);
  read.Text("BmpListDir", s.bmp_list_dir);
  read.Number("CapModeFix", s.cap_mode_fix, 0);
  // The stored capture mode and step count only while they are fixed. Otherwise they restart at 0
  // and 1 and are not looked up, so their absence does not make the load incomplete, although
  // SaveSettings writes them in both cases.
  if (s.cap_mode_fix != 0) {
    read.Number("CaptureMode", s.capture_mode, 0);
    read.Number("FrameStep", s.frame_step, 1);
  } else {
    s.capture_mode = 0;
    s.frame_step = 1;
  }
  // The store holds signed numbers, so the code is read into a signed variable and cast back. A
  // code with its top bit set is negative in between and returns with the same 32 bits.
  std::int32_t sub_type = 0;
  read.Number("SubType", sub_type, static_cast<std::int32_t>(kDefaultSubType));
  s.sub_type = static_cast<std::uint32_t>(sub_type);
  read.Number("VideoSubType", s.video_sub_type, 0);
  read.Enumerated("CompressRange", s.compress_range, CompressRange::kOff);
  if (keep_standby)
    return read.complete();

  // A stored stand-by resumes only when the whole record is there. "param_name" is the last
  // value read, so a missing one also ends the load.
  SettingsReader standby(store, keys.standby_key);
  // The record is read even when "WakeupMode" was 0, so a store without one makes the function
  // return false. Each missing value still gets its default: without "ylng", param.ylng becomes
  // 512.
  standby.Enumerated("type", param.type, SourceType::kMovie);
  standby.Number("sx", param.sx, 0);
  standby.Number("sy", param.sy, 0);
  standby.Number("xlng", param.xlng, 640);
  standby.Number("ylng", param.ylng, 512);
  standby.Number("loop_mode", param.loop_mode, 0);
  standby.Text("param_name", param.param_name);
  // The optional reads leave a field alone when its value is missing, so the choice is reset
  // first; otherwise an earlier camera could stay paired with this record.
  s.camera_choice = CameraChoice{};
  standby.OptionalText("CameraId", s.camera_choice.id);
  standby.OptionalNumber("CameraIdNumber", s.camera_choice.number);
  // Only the stand-by reader is asked here. A missing window position makes the load incomplete
  // but does not cancel the stand-by.
  if (!standby.complete())
    LeaveStandby(s);
  return read.complete() && standby.complete();
}

void SaveSettings(SettingsStore& store, const SettingsKeys& keys, const AppSettings& s,
                  const ParamInfo& param) {
  // A stand-by asked for by a host takes the other branch and is stored as 0, so the next start
  // does not resume it. That branch leaves the values of an earlier record in the store.
  if (s.wakeup_mode == WakeupMode::kUser) {
    store.WriteNumber(keys.board_key, "WakeupMode", 1);
    store.WriteNumber(keys.standby_key, "type", static_cast<std::int32_t>(param.type));
    store.WriteNumber(keys.standby_key, "sx", param.sx);
    store.WriteNumber(keys.standby_key, "sy", param.sy);
    store.WriteNumber(keys.standby_key, "xlng", param.xlng);
    store.WriteNumber(keys.standby_key, "ylng", param.ylng);
    store.WriteNumber(keys.standby_key, "loop_mode", param.loop_mode);
    const std::u16string_view name = FieldText(param.param_name);
    store.WriteString(keys.standby_key, "param_name", {name.data(), name.size()});
    const std::u16string camera_id = ToUtf16(s.camera_choice.id);
    store.WriteString(keys.standby_key, "CameraId", {camera_id.data(), camera_id.size()});
    store.WriteNumber(keys.standby_key, "CameraIdNumber", s.camera_choice.number);
  } else {
    store.WriteNumber(keys.board_key, "WakeupMode", 0);
  }
  store.WriteNumber(keys.board_key, "mode", static_cast<std::int32_t>(s.mode));
  store.WriteNumber(keys.board_key, "sx", s.sx);
  store.WriteNumber(keys.board_key, "sy", s.sy);
  store.WriteNumber(keys.board_key, "xlng", s.xlng);
  store.WriteNumber(keys.board_key, "ylng", s.ylng);
  store.WriteNumber(keys.board_key, "MAXIMIZED Window", s.maximized_window);
  store.WriteString(keys.board_key, "AviDir", s.avi_dir);
  store.WriteString(keys.board_key, "BmpListDir", s.bmp_list_dir);
  store.WriteNumber(keys.board_key, "CaptureMode", s.capture_mode);
  store.WriteNumber(keys.board_key, "FrameStep", s.frame_step);
  store.WriteNumber(keys.board_key, "CapModeFix", s.cap_mode_fix);
  store.WriteNumber(keys.board_key, "SubType", static_cast<std::int32_t>(s.sub_type));
  store.WriteNumber(keys.board_key, "VideoSubType", s.video_sub_type);
  store.WriteNumber(keys.board_key, "CompressRange", static_cast<std::int32_t>(s.compress_range));
  store.Flush();
}

std::int32_t ReadLanguage(const SettingsStore& store) {
  return store.ReadMachineFileNumber(kToolKey, "Lang").value_or(0);
}

bool ReadUserRoot(const SettingsStore& store) {
  const auto user = store.ReadMachineFileNumber(kBoardFamilyKey, "User");
  // A missing value and a stored 0 both give false.
  return user.has_value() && *user != 0;
}

bool ApplyFolderRule(std::u16string_view folder, ParamInfo& param, AppSettings& settings) {
  // The folder is tried first, so the type, loop mode and stand-by mode change only when it fits.
  if (!SetFieldText(param.param_name, folder))
    return false;
  param.type = SourceType::kFolder;
  param.loop_mode = 0;
  EnterUserStandby(settings);
  return true;
}

}  // namespace lumora
