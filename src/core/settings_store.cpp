#include "core/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <cstdlib>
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

QSettings& SettingsStore::Root(SettingsRoot root) const {
  std::unique_ptr<QSettings>& settings = root == SettingsRoot::kMachine ? machine_ : user_;
  if (!settings) {
    const std::string& file =
        root == SettingsRoot::kMachine ? locations_.machine_file : locations_.user_file;
    settings = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
  }
  return *settings;
}

std::optional<std::u16string> SettingsStore::ReadText(SettingsRoot root, std::string_view key,
                                                      std::string_view name) const {
  QSettings& settings = Root(root);
  // A damaged or unreadable file gives no values at all rather than half-parsed ones.
  if (settings.status() != QSettings::NoError)
    return std::nullopt;
  const QVariant value = settings.value(SettingsPath(key, name));
  if (!value.isValid())
    return std::nullopt;
  return value.toString().toStdU16String();
}

std::optional<std::int32_t> SettingsStore::ReadNumber(SettingsRoot root, std::string_view key,
                                                      std::string_view name) const {
  const std::optional<std::u16string> text = ReadText(root, key, name);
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

bool SettingsStore::ReadString(SettingsRoot root, std::string_view key, std::string_view name,
                               TextField& field) const {
  const std::optional<std::u16string> text = ReadText(root, key, name);
  if (!text || text->size() * 2 > kMaxStringBytes)
    return false;
  field.fill(u'\0');
  std::copy(text->begin(), text->end(), field.begin());
  return true;
}

void SettingsStore::WriteNumber(std::string_view key, std::string_view name, std::int32_t value) {
  (settings_root_ == SettingsRoot::kMachine ? machine_written_ : user_written_) = true;
  Root(settings_root_).setValue(SettingsPath(key, name), value);
}

void SettingsStore::WriteString(std::string_view key, std::string_view name,
                                std::span<const char16_t> units) {
  std::u16string_view text(units.data(), units.size());
  text = text.substr(0, text.find(u'\0'));
  (settings_root_ == SettingsRoot::kMachine ? machine_written_ : user_written_) = true;
  Root(settings_root_)
      .setValue(SettingsPath(key, name),
                QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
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
