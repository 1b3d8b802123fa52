#pragma once
// The view's three dialog seams served by the real dialogs: the image list editor (32805,
// 32807), the stand-by settings dialog (32822) and the capture mode dialog (32828). Each runs
// its dialog modally, owned by the view's window, and translates between the seam's values and
// the dialog's own. Main thread only.

#include "core/message_port.h"
#include "core/run_context.h"
#include "dialogs/qt/ready_mode_setting_dlg.h"
#include "sources/pictures/code_page.h"
#include "view/view_seams.h"

class QWidget;

namespace lumora {

class ListEditorSeam final : public ListEditorPort {
 public:
  // `locale` is the list files' code page; `owner` the view's window.
  ListEditorSeam(MessagePort& messages, TextLocale locale, QWidget* owner)
      : messages_(messages), locale_(locale), owner_(owner) {}

  // kOk after a save, else kCancel.
  DialogAnswer CreateImageList() override;
  DialogAnswer EditImageList(const std::string& path) override;

 private:
  MessagePort& messages_;
  TextLocale locale_;
  QWidget* owner_;
};

class StandbySettingsSeam final : public StandbySettingsDialogPort {
 public:
  // The dialog remembers browsed folders in `settings` ("AviDir", "BmpListDir"), also when it
  // is then cancelled; the formats it edits come and go through Run's arguments only.
  StandbySettingsSeam(MessagePort& messages, AppSettings& settings, bool yuy2_supported,
                      QWidget* owner)
      : dialog_(messages), settings_(settings), yuy2_supported_(yuy2_supported), owner_(owner) {}

  DialogAnswer Run(ParamInfo& record, StandbyFormatSettings& formats) override;

 private:
  ReadyModeSettingDlg dialog_;  // lives as long as the view, so its members last between openings
  AppSettings& settings_;
  bool yuy2_supported_;
  QWidget* owner_;
};

class CaptureModeSeam final : public CaptureModeDialogPort {
 public:
  CaptureModeSeam(MessagePort& messages, QWidget* owner) : messages_(messages), owner_(owner) {}

  // On OK `choice` holds the user's values, the step already brought into 1..1000.
  DialogAnswer Run(CaptureModeChoice& choice) override;

 private:
  MessagePort& messages_;
  QWidget* owner_;
};

// The three, owned by `owner`, the view's window, which must outlive them (the view owns both).
ViewDialogs MakeDialogSeams(RunContext& context, MessagePort& messages, QWidget* owner);

}  // namespace lumora
