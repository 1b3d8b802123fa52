#pragma once
// The toolkit's own texts (the file dialogs' labels, the buttons of message boxes) in the
// language of the user interface: Japanese from the translations Debian ships with Qt
// (qt6-translations-l10n), Qt's built-in English otherwise. Main thread only.

#include <QTranslator>

#include <memory>

namespace lumora {

class QtOwnTexts {
 public:
  // 0 when the language's texts are in place (English always is); -1 when the Japanese
  // catalogue is not installed, and Qt's texts stay English.
  int Use(bool english);

 private:
  std::unique_ptr<QTranslator> japanese_;  // installed in the application while it exists
};

}  // namespace lumora
