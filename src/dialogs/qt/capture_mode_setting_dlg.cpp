/*
 * Builds the capture mode dialog in dialog units and moves values between its controls and a
 * CaptureModeSetting. ShowValues fills the controls once, during construction; after that data
 * flows the other way through ReadControls, which runs on each click of the check box and again on
 * OK. The up-down buttons and the Up and Down keys change only the text of the step edit, so the
 * setting learns of a new step at the next read. RunCaptureModeDialog hands values back to its
 * caller only when the dialog was accepted.
 */
#include "dialogs/qt/capture_mode_setting_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/qt/dialog_units.h"
#include "dialogs/qt/up_down_control.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

using namespace dialog_text::capture_mode;

QString Text(std::int32_t control) {
  return QString::fromStdString(DialogText(CaptureModeSettingDlg::kTemplate, control));
}

}  // namespace

int RunCaptureModeDialog(CaptureModeValues& values, MessagePort& messages, QWidget* parent) {
  CaptureModeSetting setting(values);
  CaptureModeSettingDlg dialog(setting, messages, parent);
  if (dialog.exec() != QDialog::Accepted)
    return 0;
  // Accepted is returned only after accept() has read the controls successfully, so the setting
  // holds their final contents here.
  values = setting.Accepted();
  return 1;
}

CaptureModeSettingDlg::CaptureModeSettingDlg(CaptureModeSetting& setting, MessagePort& messages,
                                             QWidget* parent)
    : QDialog(parent), setting_(setting), messages_(messages) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(Text(dialog_text::kCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  const DialogUnits du(font());
  // Pixel sizes follow the font: with a character cell 6 wide and 13 high, this is 148 * 6 / 4 =
  // 222 by 138 * 13 / 8 = 224 pixels.
  setFixedSize(du.X(148), du.Y(138));

  check_ = new QCheckBox(Text(kCheck), this);
  check_->setObjectName(QString::number(kCheck));
  check_->setGeometry(du.Rect(14, 8, 67, 10));
  (new QGroupBox(Text(kModeGroup), this))->setGeometry(du.Rect(8, 24, 132, 59));

  modes_ = new QButtonGroup(this);
  const auto mode = [&](int id, QRect place) {
    auto* radio = new QRadioButton(Text(id), this);
    radio->setObjectName(QString::number(id));
    radio->setGeometry(place);
    // The group id is the offset from kStepRadio, so checkedId() can be passed on as the mode
    // without conversion.
    modes_->addButton(radio, id - kStepRadio);
  };
  mode(kStepRadio, du.Rect(20, 36, 78, 10));
  mode(kSeekRadio, du.Rect(20, 52, 72, 10));
  mode(kCaptureOnlyRadio, du.Rect(20, 68, 59, 10));

  (new QLabel(Text(kStepLabel), this))->setGeometry(du.Rect(14, 93, 63, 8));
  step_ = new QLineEdit(this);
  step_->setObjectName(QString::number(kStep));
  step_->setGeometry(du.Rect(84, 91, 42, 14));
  // The filter sees the edit's keys before the edit does, which eventFilter relies on.
  step_->installEventFilter(this);
  up_down_ = new UpDownControl(this);
  up_down_->setObjectName(QString::number(kUpDown));
  up_down_->setGeometry(du.Rect(126, 91, 11, 14));

  auto* ok = new QPushButton(Text(kOk), this);
  ok->setObjectName(QString::number(kOk));
  ok->setGeometry(du.Rect(20, 116, 50, 14));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Text(kCancel), this);
  cancel->setObjectName(QString::number(kCancel));
  cancel->setGeometry(du.Rect(76, 116, 50, 14));
  // Keeps Cancel from taking over as the default button when it gets the focus.
  cancel->setAutoDefault(false);

  connect(ok, &QPushButton::clicked, this, &CaptureModeSettingDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CaptureModeSettingDlg::reject);
  // The read must come first, because EnableChoices asks the setting, not the check box, whether
  // the choices are enabled.
  connect(check_, &QCheckBox::clicked, this, [this] {
    ReadControls();
    EnableChoices();
  });
  connect(up_down_->up(), &QToolButton::clicked, this, [this] { Step(1); });
  connect(up_down_->down(), &QToolButton::clicked, this, [this] { Step(-1); });

  ShowValues();
  EnableChoices();
  // Runs last, since it measures child controls that already have their text and place.
  FitTextWidths(*this);
}

void CaptureModeSettingDlg::ShowValues() {
  const CaptureModeValues& values = setting_.values();
  check_->setChecked(values.check == 1);
  // button() is null for a mode without a radio; no radio is then checked and checkedId() gives
  // -1.
  if (QAbstractButton* radio = modes_->button(values.mode))
    radio->setChecked(true);
  step_->setText(QString::number(values.step));
}

void CaptureModeSettingDlg::EnableChoices() {
  const bool enabled = setting_.choices_enabled();
  for (QAbstractButton* radio : modes_->buttons())
    radio->setEnabled(enabled);
  step_->setEnabled(enabled);
  up_down_->setEnabled(enabled);
}

int CaptureModeSettingDlg::ReadControls() {
  if (setting_.ReadControls(check_->isChecked(), modes_->checkedId(),
                            step_->text().toStdString()) == 0)
    return 0;
  messages_.Show({LoadString(string_id::kAppTitle), DialogText(kTemplate, kStepNotANumber),
                  MessageIcon::kWarning});
  // Selecting the whole text lets the next typed digits replace the refused step.
  step_->setFocus();
  step_->selectAll();
  return -1;
}

void CaptureModeSettingDlg::Step(int delta) {
  // Starts from the text in the edit, not from the setting, so a number typed but not yet read is
  // the one that is stepped.
  step_->setText(QString::number(CaptureModeSetting::Stepped(step_->text().toStdString(), delta)));
}

bool CaptureModeSettingDlg::eventFilter(QObject* watched, QEvent* event) {
  // The up-down control answers the arrow keys typed in its edit.
  if (watched == step_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? 1 : -1);
      // Returning true keeps the key from also reaching the edit.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CaptureModeSettingDlg::accept() {
  if (ReadControls() == 0)
    QDialog::accept();
}

}  // namespace lumora
