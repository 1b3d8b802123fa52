#pragma once
// The capture mode dialog (dialog 145): draws a CaptureModeSetting and forwards the user's
// actions to it. Every control's object name is its control number.
//
// Entry point for the view (command 32828):
//   CaptureModeValues values{cap_mode_fix, capture_mode, frame_step};
//   if (RunCaptureModeDialog(values, messages, parent) == 1) {
//     ... the view's CapModeFix, CaptureMode, FrameStep := values ...
//     StoreCaptureMode(values, settings);
//   }
// After OK `values` holds what the view keeps (the step already brought into 1..1000) and the
// result is 1; after Cancel it is 0 and `values` is unchanged. A step that is not a number is
// refused with a box through `messages` and the dialog stays open.

#include <QDialog>

#include "core/message_port.h"
#include "dialogs/capture_mode_setting.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace lumora {

class UpDownControl;

int RunCaptureModeDialog(CaptureModeValues& values, MessagePort& messages, QWidget* parent);

class CaptureModeSettingDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 145;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kStep = 1032;
  static constexpr int kCheck = 1035;
  static constexpr int kStepRadio = 1036;  // the mode radios 1036..1038 are modes 0..2
  static constexpr int kSeekRadio = 1037;
  static constexpr int kCaptureOnlyRadio = 1038;
  static constexpr int kUpDown = 1043;

  CaptureModeSettingDlg(CaptureModeSetting& setting, MessagePort& messages,
                        QWidget* parent = nullptr);

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads the controls into the setting; shows the validation message when the step is not a
  // number. 0 or -1.
  int ReadControls();
  void ShowValues();
  void EnableChoices();
  void Step(int delta);

  CaptureModeSetting& setting_;
  MessagePort& messages_;
  QCheckBox* check_ = nullptr;
  QButtonGroup* modes_ = nullptr;
  QLineEdit* step_ = nullptr;
  UpDownControl* up_down_ = nullptr;
};

}  // namespace lumora
