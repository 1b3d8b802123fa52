#pragma once
// The platform's file dialogs and folder browser, owned by the dialog that asks.

#include <QString>

#include "dialogs/file_chooser_port.h"

class QWidget;

namespace lumora {

class QtFileChooser final : public FileChooserPort {
 public:
  explicit QtFileChooser(QWidget* owner = nullptr) : owner_(owner) {}
  void set_owner(QWidget* owner) { owner_ = owner; }

  std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
  std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& start) override;

 private:
  QWidget* owner_;
};

// The string table's filter form "text|patterns|..." as Qt name filters:
// "text (*.a *.b)", one per pair.
QString QtNameFilters(const std::string& filter);

}  // namespace lumora
