#include "view/qt/qt_file_dialog.h"

#include <QFileDialog>

namespace lumora {

QStringList NameFiltersFromTable(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty())
      break;
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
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
