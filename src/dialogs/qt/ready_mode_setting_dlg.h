#pragma once
// The stand-by settings dialog as the view holds it. Entry point for the view:
//
//   ReadyModeSettingDlg dialog(messages);   // a member of the view: lives as long as the view
//   if (dialog.Run(record, settings, yuy2_supported, parent) == 1) { ... enter stand-by ... }
//
// Run fills the dialog from `record` (type, param_name, loop_mode and the rectangle) and from
// the settings "SubType", "VideoSubType" and "CompressRange", shows it modally, and after OK
// writes the choice back into `record` (never its board or event_name) and those three
// settings. Browsing remembers folders in the settings ("AviDir", "BmpListDir") even when the
// dialog is then cancelled. Returns 1 after OK, 0 after Cancel (nothing else changed).
// Members the view does not load (the other source's path, the chosen camera format) keep
// their values from one opening to the next.

#include <memory>

#include "core/app_settings.h"
#include "core/message_port.h"
#include "core/param_info.h"
#include "dialogs/camera_survey_port.h"
#include "dialogs/file_chooser_port.h"
#include "dialogs/ready_mode_setting.h"

class QWidget;

namespace lumora {

class QtFileChooser;

class ReadyModeSettingDlg {
 public:
  // The platform's file dialogs and this machine's cameras; camera failures go to `messages`.
  explicit ReadyModeSettingDlg(MessagePort& messages);
  // Given ports (tests); both must outlive this object.
  ReadyModeSettingDlg(FileChooserPort& files, CameraSurveyPort& cameras);
  ~ReadyModeSettingDlg();
  ReadyModeSettingDlg(const ReadyModeSettingDlg&) = delete;
  ReadyModeSettingDlg& operator=(const ReadyModeSettingDlg&) = delete;

  int Run(ParamInfo& record, AppSettings& settings, bool yuy2_supported, QWidget* parent);

  const ReadyModeSetting& setting() const { return setting_; }

 private:
  std::unique_ptr<QtFileChooser> own_files_;
  std::unique_ptr<CameraSourceList> own_cameras_;
  ReadyModeSetting setting_;
};

}  // namespace lumora
