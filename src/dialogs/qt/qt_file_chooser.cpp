/*
 * Answers file and folder requests with Qt's modal dialogs, opened over owner_. Texts are
 * converted from UTF-8 strings to QString on the way in and back on the way out. A cancelled
 * dialog comes back as an empty vector from OpenFiles and as nullopt from the other methods.
 */
#include "dialogs/qt/qt_file_chooser.h"

#include <QFileDialog>
#include <QStringList>

#include "view/qt/qt_file_dialog.h"

namespace lumora {

// Qt's file dialogs take all name filters in one string, separated by two semicolons, as in "A
// (*.a);;B (*.b)".
QString QtNameFilters(const std::string& filter) {
  return NameFiltersFromTable(filter).join(QStringLiteral(";;"));
}

namespace {

// The string table's file dialogs show no read-only choice; Qt's never do.
QFileDialog::Options Options() {
  return QFileDialog::Options();
}

}  // namespace

std::vector<std::string> QtFileChooser::OpenFiles(const FileDialogRequest& request) {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      owner_, QString::fromStdString(request.title), QString::fromStdString(request.directory),
      QtNameFilters(request.filter), nullptr, Options());
  std::vector<std::string> paths;
  for (const QString& path : chosen)
    paths.push_back(path.toStdString());
  return paths;
}

std::optional<std::string> QtFileChooser::OpenFile(const FileDialogRequest& request) {
  const QString chosen = QFileDialog::getOpenFileName(
      owner_, QString::fromStdString(request.title), QString::fromStdString(request.directory),
      QtNameFilters(request.filter), nullptr, Options());
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen.toStdString();
}

std::optional<std::string> QtFileChooser::SaveFile(const FileDialogRequest& request) {
  // The static getSaveFileName takes no default suffix, so this dialog is set up as an object.
  QFileDialog dialog(owner_, QString::fromStdString(request.title),
                     QString::fromStdString(request.directory), QtNameFilters(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user name a file that does not exist yet.
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt adds the suffix only to a name typed without one: with "txt", "a" becomes "a.txt".
  dialog.setDefaultSuffix(QString::fromStdString(request.default_suffix));
  // The test for an empty selection guards the front() call below.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtFileChooser::ChooseFolder(const std::string& title,
                                                       const std::string& start) {
  const QString chosen =
      QFileDialog::getExistingDirectory(owner_, QString::fromStdString(title),
                                        QString::fromStdString(start), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen.toStdString();
}

}  // namespace lumora
