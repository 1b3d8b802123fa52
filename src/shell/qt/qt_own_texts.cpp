#include "shell/qt/qt_own_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace lumora {

int QtOwnTexts::Use(bool english) {
  japanese_.reset();  // a translator removes itself from the application when it goes
  if (english)
    return 0;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return -1;
  QCoreApplication::installTranslator(translator.get());
  japanese_ = std::move(translator);
  return 0;
}

}  // namespace lumora
