#pragma once
// The image list editor (dialog 136): draws a ListEditModel and forwards the user's actions to
// it. Every control's object name is its control number.
//
// Entry points for the view:
//   CreateImageList: the editor on a new, unnamed list (command 32805).
//   EditImageList:   the editor on the list file at `path` (command 32807). The file stays locked
//                    while the dialog runs, so the viewer reports it as in use meanwhile.
// Both run modally and return QDialog::Accepted after a save, else QDialog::Rejected; the view
// does not need the result. Boxes go through `messages`; `locale` picks the list files' code
// page (Japanese for "Lang" 0, else English).

#include <QDialog>
#include <QImage>

#include <filesystem>

#include "core/message_port.h"
#include "dialogs/list_edit_model.h"
#include "sources/pictures/code_page.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumora {
class PreviewArea;
}

namespace lumora {

int CreateImageList(MessagePort& messages, TextLocale locale, QWidget* parent);
int EditImageList(const std::filesystem::path& path, MessagePort& messages, TextLocale locale,
                  QWidget* parent);

class CListEdit final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 136;
  static constexpr int kSave = 1;
  static constexpr int kCancel = 2;
  static constexpr int kAdd = 1002;
  static constexpr int kDelete = 1003;
  static constexpr int kSpeed = 1004;
  static constexpr int kList = 1005;
  static constexpr int kClear = 1006;
  static constexpr int kUp = 1012;
  static constexpr int kDown = 1013;

  // `model` is in its mode already (OpenForEditing done for an edit) and outlives the dialog.
  explicit CListEdit(ListEditModel& model, QWidget* parent = nullptr);

  // Starts the model; a damaged list closes the dialog as cancelled before it is shown.
  int exec() override;

  // The picture the preview shows.
  const QImage& preview_picture() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Render();
  void RenderLines();
  void ListSelectionChanged();
  void Save();
  // Runs a model action and draws the result.
  template <typename Action>
  void Do(Action action);

  ListEditModel& model_;
  QListWidget* list_ = nullptr;
  QLineEdit* speed_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  PreviewArea* preview_ = nullptr;
};

}  // namespace lumora
