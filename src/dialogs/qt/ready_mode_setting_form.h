#pragma once
// The stand-by settings dialog (dialog 141): draws a ReadyModeSetting and forwards the user's
// actions to it. Every control's object name is its control number.

#include <QDialog>

#include <array>

#include "dialogs/ready_mode_setting.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumora {

class ReadyModeSettingForm final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = ReadyModeSetting::kTemplate;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kPath = 1018;
  static constexpr int kBrowse = 1019;
  static constexpr int kSx = 1021;
  static constexpr int kSy = 1022;
  static constexpr int kLoopOn = 1023;
  static constexpr int kXlng = 1025;
  static constexpr int kYlng = 1026;
  static constexpr int kLimitText = 1027;
  static constexpr int kLoopOff = 1028;
  static constexpr int kDevices = ReadyModeSetting::kDevices;
  static constexpr int kVideoSubtypes = 1044;
  static constexpr int kCompressRange = 1045;
  static constexpr int kFormats = 1046;
  static constexpr int kSizes = 1047;

  // `setting` has been opened (ReadyModeSetting::Open) and outlives the dialog.
  explicit ReadyModeSettingForm(ReadyModeSetting& setting, QWidget* parent = nullptr);

 private:
  void Render();
  // Runs a model action and draws the result.
  template <typename Action>
  void Do(Action action);

  ReadyModeSetting& setting_;
  QPushButton* ok_ = nullptr;
  QButtonGroup* sources_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* browse_ = nullptr;
  QComboBox* devices_ = nullptr;
  QComboBox* video_subtypes_ = nullptr;
  QCheckBox* compress_ = nullptr;
  std::array<QLineEdit*, 4> rect_{};
  QLabel* limit_ = nullptr;
  QComboBox* formats_ = nullptr;
  QComboBox* sizes_ = nullptr;
  QRadioButton* loop_on_ = nullptr;
  QRadioButton* loop_off_ = nullptr;
};

}  // namespace lumora
