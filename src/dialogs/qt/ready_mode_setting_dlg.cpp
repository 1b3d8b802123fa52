/*
 * Copies a stand-by record and four stored settings into the dialog's model, shows the form
 * modally, and copies the model back after OK. The record is stored first, and the settings follow
 * only if that succeeds.
 */
#include "dialogs/qt/ready_mode_setting_dlg.h"

#include "dialogs/qt/qt_file_chooser.h"
#include "dialogs/qt/ready_mode_setting_form.h"

namespace lumora {

// The owned ports are declared before setting_, so they exist when it takes references to them.
ReadyModeSettingDlg::ReadyModeSettingDlg(MessagePort& messages)
    : own_files_(std::make_unique<QtFileChooser>()),
      own_cameras_(std::make_unique<CameraSourceList>(messages)),
      setting_(*own_files_, *own_cameras_) {}

ReadyModeSettingDlg::ReadyModeSettingDlg(FileChooserPort& files, CameraSurveyPort& cameras)
    : setting_(files, cameras) {}

ReadyModeSettingDlg::~ReadyModeSettingDlg() = default;

int ReadyModeSettingDlg::Run(ParamInfo& record, AppSettings& settings, bool yuy2_supported,
                             QWidget* parent) {
  setting_.LoadFromParamInfo(record);
  setting_.camera_subtype = settings.sub_type;
  setting_.video_subtype = settings.video_sub_type;
  setting_.compress_range = settings.compress_range;
  setting_.camera_choice = settings.camera_choice;
  // Open builds the controls from the values copied above, so it has to come after them.
  setting_.Open(yuy2_supported, settings);
  ReadyModeSettingForm form(setting_, parent);
  // The form is a local, so the chooser may point to it only during exec.
  if (own_files_)
    own_files_->set_owner(&form);
  const int result = form.exec();
  if (own_files_)
    own_files_->set_owner(nullptr);
  if (result != QDialog::Accepted || setting_.StoreToParamInfo(record) != 0)
    return 0;
  settings.sub_type = setting_.camera_subtype;
  settings.video_sub_type = setting_.video_subtype;
  settings.compress_range = setting_.compress_range;
  settings.camera_choice = setting_.camera_choice;
  return 1;
}

}  // namespace lumora
