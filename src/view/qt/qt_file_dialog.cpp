#include "view/qt/qt_file_dialog.h"

#include <QFileDialog>

namespace lumora {

QStringList NameFiltersFromTable(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty())
      break;
    const QString patterns =
        parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // Qt takes the patterns from the name's closing parentheses. A name that already ends in
    // its own list ("LSTファイル(*.lst)") gets the real patterns there instead of a second list.
    const QString& name = parts[i];
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && name.endsWith(QLatin1Char(')')))
      filters << name.left(open + 1) + patterns + QLatin1Char(')');
    else
      filters << QStringLiteral("%1 (%2)").arg(name, patterns);
  }
  return filters;
}

std::optional<std::string> QtFileDialog::AskOpenFile(const OpenFileRequest& request) {
  QFileDialog dialog(parent_, QString::fromStdString(request.title));
  dialog.setObjectName(QString::fromLatin1(kObjectName));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);  // the file must exist
  dialog.setNameFilters(NameFiltersFromTable(request.filter));
  if (!request.start_directory.empty())
    dialog.setDirectory(QString::fromStdString(request.start_directory));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace lumora
