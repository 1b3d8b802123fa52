#include "core/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

namespace lumora {
namespace {

std::string EnvironmentOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : std::move(fallback);
}

QString SettingsPath(std::string_view key, std::string_view name) {
  QString path = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return path + QLatin1Char('/') +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A number as the store keeps it: decimal or 0x-hex text of any 32-bit pattern.
std::optional<std::int32_t> ParseNumber(const std::optional<std::u16string>& text) {
  if (!text)
    return std::nullopt;
  bool ok = false;
  const qlonglong value = QString::fromStdU16String(*text).trimmed().toLongLong(&ok, 0);
  if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A path this process may write: some write permission bit is set (so a file made read-only
// stays read-only for root too) and the system grants the access.
bool MayWrite(const std::filesystem::path& path, bool folder) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return false;
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
    return false;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return false;
  return ::access(path.c_str(), folder ? (W_OK | X_OK) : W_OK) == 0;
}

// The file can be replaced (QSettings writes a new file and renames it over the old one, so its
// folder must be writable too) or, when missing, created with the folders leading to it.
bool FileWritable(const std::string& file) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error);
  if (error || path.empty())
    return false;
  if (std::filesystem::exists(path, error))
    return MayWrite(path, false) && MayWrite(path.parent_path(), true);
  std::filesystem::path folder = path.parent_path();
  while (!folder.empty() && !std::filesystem::exists(folder, error) &&
         folder != folder.parent_path())
    folder = folder.parent_path();
  return MayWrite(folder, true);
}

}  // namespace

SettingsLocations SettingsLocations::FromEnvironment() {
  std::string config_home =
      EnvironmentOr("XDG_CONFIG_HOME", EnvironmentOr("HOME", "/tmp") + "/.config");
  return {EnvironmentOr("LUMORA2_MACHINE_SETTINGS", "/etc/lumora2/machine.ini"),
          EnvironmentOr("LUMORA2_USER_SETTINGS", config_home + "/lumora2/user.ini")};
}

SettingsStore::SettingsStore(SettingsLocations locations) : locations_(std::move(locations)) {}

SettingsStore::~SettingsStore() {
  Flush();
}

bool SettingsStore::machine_file_writable() const {
  if (!machine_writable_)
    machine_writable_ = FileWritable(locations_.machine_file);
  return *machine_writable_;
}

QSettings& SettingsStore::Open(File file) const {
  std::unique_ptr<QSettings>& settings = file == File::kMachine ? machine_ : user_;
  if (!settings) {
    const std::string& path =
        file == File::kMachine ? locations_.machine_file : locations_.user_file;
    settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
  }
  return *settings;
}

SettingsStore::File SettingsStore::WriteFile(SettingsRoot root) const {
  return root == SettingsRoot::kUser || !machine_file_writable() ? File::kUser : File::kMachine;
}

std::optional<std::u16string> SettingsStore::ReadFrom(File file, std::string_view key,
                                                      std::string_view name) const {
  QSettings& settings = Open(file);
  // A damaged or unreadable file gives no values at all rather than half-parsed ones.
  if (settings.status() != QSettings::NoError)
    return std::nullopt;
  const QVariant value = settings.value(SettingsPath(key, name));
  if (!value.isValid())
    return std::nullopt;
  return value.toString().toStdU16String();
}

std::optional<std::u16string> SettingsStore::ReadText(SettingsRoot root, std::string_view key,
                                                      std::string_view name) const {
  // Where this root writes is read first: a value the tool saved wins over the machine file's.
  const File written = WriteFile(root);
  if (auto text = ReadFrom(written, key, name))
    return text;
  if (root == SettingsRoot::kMachine && written == File::kUser)
    return ReadFrom(File::kMachine, key, name);
  return std::nullopt;
}

std::optional<std::int32_t> SettingsStore::ReadNumber(SettingsRoot root, std::string_view key,
                                                      std::string_view name) const {
  return ParseNumber(ReadText(root, key, name));
}

std::optional<std::int32_t> SettingsStore::ReadMachineFileNumber(std::string_view key,
                                                                 std::string_view name) const {
  return ParseNumber(ReadFrom(File::kMachine, key, name));
}

bool SettingsStore::ReadString(SettingsRoot root, std::string_view key, std::string_view name,
                               TextField& field) const {
  const std::optional<std::u16string> text = ReadText(root, key, name);
  if (!text || text->size() * 2 > kMaxStringBytes)
    return false;
  field.fill(u'\0');
  std::copy(text->begin(), text->end(), field.begin());
  return true;
}

void SettingsStore::Write(std::string_view key, std::string_view name, const QVariant& value) {
  const File file = WriteFile(settings_root_);
  (file == File::kMachine ? machine_written_ : user_written_) = true;
  Open(file).setValue(SettingsPath(key, name), value);
}

void SettingsStore::WriteNumber(std::string_view key, std::string_view name, std::int32_t value) {
  Write(key, name, value);
}

void SettingsStore::WriteString(std::string_view key, std::string_view name,
                                std::span<const char16_t> units) {
  std::u16string_view text(units.data(), units.size());
  text = text.substr(0, text.find(u'\0'));
  Write(key, name, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void SettingsStore::Flush() {
  const auto flush = [](QSettings* settings, bool& written) {
    if (settings == nullptr || !written)
      return;
    // QSettings does not create missing folders of the file it writes.
    QDir().mkpath(QFileInfo(settings->fileName()).absolutePath());
    settings->sync();
    written = false;
  };
  flush(machine_.get(), machine_written_);
  flush(user_.get(), user_written_);
}

}  // namespace lumora
