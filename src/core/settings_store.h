#pragma once
// The hierarchical key/value store behind the tool's settings, with a machine-wide and a
// per-user root. Each root is one INI file (QSettings); key paths keep their backslashes here
// and become INI groups with '/'. Reads take values up to a raw size (4 bytes for numbers,
// 520 bytes for strings) whatever kind was stored; larger, absent or unparsable values are
// missing. A file that cannot be read or parsed reads as empty. Writes go to the settings root
// and reach the file atomically on Flush() (or when the store is destroyed).
//
// A machine-wide file this user cannot write (the usual /etc file for anyone but root) does not
// lose the settings: the machine-wide root then writes to the per-user file and reads the
// per-user file first, the machine-wide file second. The switches an administrator sets there
// ("Lang", "User") are read with ReadMachineFileNumber, from the machine-wide file alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/param_info.h"

class QSettings;
class QVariant;

namespace lumora {

enum class SettingsRoot { kMachine, kUser };

inline constexpr std::string_view kBoardFamilyKey = "SOFTWARE\\TORVANE\\KT410SYS";
inline constexpr std::string_view kToolKey = "SOFTWARE\\TORVANE\\KT410SYS\\TOOLS\\Lumora2";

inline constexpr std::size_t kMaxStringBytes = 520;

struct SettingsLocations {
  std::string machine_file;
  std::string user_file;
  // $LUMORA2_MACHINE_SETTINGS or /etc/lumora2/machine.ini;
  // $LUMORA2_USER_SETTINGS or $XDG_CONFIG_HOME/lumora2/user.ini ($HOME/.config when unset).
  // An empty variable counts as unset.
  static SettingsLocations FromEnvironment();
};

class SettingsStore {
 public:
  explicit SettingsStore(SettingsLocations locations);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Any 32-bit pattern: stored numbers from -2^31 to 2^32 - 1 are accepted (the store's numbers
  // are unsigned words that the tool reads as signed or unsigned as it needs).
  std::optional<std::int32_t> ReadNumber(SettingsRoot root, std::string_view key,
                                         std::string_view name) const;
  // Copies the text into `field` and clears the rest. A text over 520 bytes (260 units) is
  // missing and leaves the field alone.
  bool ReadString(SettingsRoot root, std::string_view key, std::string_view name,
                  TextField& field) const;
  // The machine-wide file alone, whether or not this user can write it.
  std::optional<std::int32_t> ReadMachineFileNumber(std::string_view key,
                                                    std::string_view name) const;

  // Under the settings root; the key path is created as needed. Failures are silent.
  void WriteNumber(std::string_view key, std::string_view name, std::int32_t value);
  // `units` is what the caller would have written as bytes (count / 2 units); the text ends
  // at the first zero unit.
  void WriteString(std::string_view key, std::string_view name, std::span<const char16_t> units);

  void SetSettingsRoot(SettingsRoot root) { settings_root_ = root; }
  SettingsRoot settings_root() const { return settings_root_; }

  // Whether the machine-wide file can be written: it exists and may be written, or it does not
  // exist and the nearest existing folder on its path may be written. A file or folder without
  // any write permission bit counts as read-only even for root. Decided once, on first use.
  bool machine_file_writable() const;

  // Writes pending changes of both roots to their files (each file replaced atomically).
  void Flush();

 private:
  enum class File { kMachine, kUser };
  QSettings& Open(File file) const;
  // The file that a write under `root` goes to.
  File WriteFile(SettingsRoot root) const;
  std::optional<std::u16string> ReadFrom(File file, std::string_view key,
                                         std::string_view name) const;
  std::optional<std::u16string> ReadText(SettingsRoot root, std::string_view key,
                                         std::string_view name) const;
  void Write(std::string_view key, std::string_view name, const QVariant& value);

  SettingsLocations locations_;
  SettingsRoot settings_root_ = SettingsRoot::kMachine;
  mutable std::unique_ptr<QSettings> machine_;
  mutable std::unique_ptr<QSettings> user_;
  mutable std::optional<bool> machine_writable_;
  bool machine_written_ = false;
  bool user_written_ = false;
};

}  // namespace lumora
