#pragma once
// The open-file dialog of the view on QFileDialog: the toolkit's own dialog (not the
// desktop's), so that it looks the same everywhere and tests can answer it.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>

#include "view/view_ports.h"

namespace lumora {

// "desc|patterns|desc|patterns|" (patterns separated by ';') as Qt's name filters
// "desc (patterns separated by spaces)"; a desc that ends in its own "(...)" shows the patterns
// there, once.
QStringList NameFiltersFromTable(const std::string& filter);

class QtFileDialog final : public FileDialogPort {
 public:
  explicit QtFileDialog(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> AskOpenFile(const OpenFileRequest& request) override;

  // The object name of the dialog while it is open, for tests that answer it.
  static constexpr const char* kObjectName = "open-file";

 private:
  QWidget* parent_;
};

}  // namespace lumora
