/*
 * Builds the dialog's controls once in the constructor and refills the combo box on each exec()
 * from the public fields the caller has set. On OK, accept() turns the combo box's state into an
 * entry index with SelectedEntry(), passes it to AcceptBoardEntry and closes only if that yields a
 * board. The choice is left in selected_board, which a cancelled run leaves at the proposal.
 */
#include "shell/qt/brd_no_input_dlg.h"

#include <QComboBox>
#include <QPushButton>

#include "dialogs/qt/dialog_units.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/board_choice.h"

namespace lumora {
namespace {

QString Text(std::int32_t control) {
  return QString::fromStdString(DialogText(CBrdNoInputDlg::kTemplate, control));
}

}  // namespace

CBrdNoInputDlg::CBrdNoInputDlg(MessagePort& messages, QWidget* parent)
    : QDialog(parent), messages_(messages) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(Text(dialog_text::kCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  const DialogUnits du(font());
  setFixedSize(du.X(155), du.Y(54));

  auto* ok = new QPushButton(Text(kOk), this);
  ok->setObjectName(QString::number(kOk));
  ok->setGeometry(du.Rect(19, 35, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CBrdNoInputDlg::accept);

  auto* cancel = new QPushButton(Text(kCancel), this);
  cancel->setObjectName(QString::number(kCancel));
  cancel->setGeometry(du.Rect(85, 35, 50, 14));
  connect(cancel, &QPushButton::clicked, this, &CBrdNoInputDlg::reject);

  combo_ = new QComboBox(this);
  combo_->setObjectName(QString::number(kBoardCombo));
  combo_->setEditable(true);
  // Without this, Enter in the edit field would add the typed text as a new entry with no board
  // behind it.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  // The template's height includes the drop-down; the closed box is one text line high.
  const QRect place = du.Rect(18, 12, 120, 119);
  combo_->setGeometry(place.x(), place.y(), place.width(), combo_->sizeHint().height());
  setTabOrder(combo_, ok);
  setTabOrder(ok, cancel);
}

std::span<const std::int32_t> CBrdNoInputDlg::Boards() const {
  // The span views the caller's array without copying it, so the array must outlive exec(). The
  // count test also keeps a negative count from turning into a huge size_t.
  if (board_list == nullptr || board_count <= 0)
    return {};
  return std::span<const std::int32_t>(board_list, static_cast<std::size_t>(board_count));
}

int CBrdNoInputDlg::exec() {
  // A second exec() would otherwise append its entries to those of the first.
  combo_->clear();
  const std::vector<std::string> entries = BoardEntries(Boards());
  for (std::size_t i = 0; i < entries.size(); ++i)
    combo_->insertItem(static_cast<int>(i), QString::fromStdString(entries[i]));
  if (!entries.empty())
    combo_->setCurrentIndex(InitialBoardEntry(Boards(), selected_board));
  setWindowTitle(QString::fromStdString(LoadString(string_id::kBoardChoiceCaption)));
  combo_->setFocus();
  return QDialog::exec();
}

int CBrdNoInputDlg::SelectedEntry() const {
  const int index = combo_->currentIndex();
  // The box is editable, so currentIndex() can still be 0 after the user has typed over entry 0.
  // Only text equal to the entry's own counts as a selection.
  if (index < 0 || combo_->currentText() != combo_->itemText(index))
    return -1;
  return index;
}

void CBrdNoInputDlg::accept() {
  std::optional<std::int32_t> chosen = AcceptBoardEntry(Boards(), SelectedEntry(), messages_);
  if (!chosen)
    return;
  selected_board = *chosen;
  QDialog::accept();
}

}  // namespace lumora
