#pragma once
// Board selection at start-up (dialog 140): pick one of the attached boards.

#include <QDialog>

#include <cstdint>
#include <span>

#include "core/message_port.h"

class QComboBox;
class QPushButton;

namespace lumora {

class CBrdNoInputDlg final : public QDialog {
  Q_OBJECT

 public:
  // Control numbers, also the controls' object names.
  static constexpr int kTemplate = 140;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kBoardCombo = 1013;

  CBrdNoInputDlg(MessagePort& messages, QWidget* parent = nullptr);

  // Set before exec(): the proposal on entry, the chosen board after OK.
  std::int32_t selected_board = 0;
  std::int32_t board_count = 0;
  const std::int32_t* board_list = nullptr;  // the caller's array, read only

  int exec() override;
  void accept() override;

  QComboBox* combo() const { return combo_; }

 private:
  std::span<const std::int32_t> Boards() const;
  // The selected entry, -1 when the edit text names no entry.
  int SelectedEntry() const;

  MessagePort& messages_;
  QComboBox* combo_ = nullptr;
};

}  // namespace lumora
