#include "dialogs/qt/dialog_seams.h"

#include <QDialog>

#include <algorithm>
#include <filesystem>

#include "dialogs/qt/capture_mode_setting_dlg.h"
#include "dialogs/qt/list_edit_dlg.h"

namespace lumora {
namespace {

DialogAnswer AnswerOf(int dialog_result) {
  return dialog_result == QDialog::Accepted ? DialogAnswer::kOk : DialogAnswer::kCancel;
}

}  // namespace

DialogAnswer ListEditorSeam::CreateImageList() {
  return AnswerOf(lumora::CreateImageList(messages_, locale_, owner_));
}

DialogAnswer ListEditorSeam::EditImageList(const std::string& path) {
  return AnswerOf(lumora::EditImageList(std::filesystem::path(path), messages_, locale_, owner_));
}

DialogAnswer StandbySettingsSeam::Run(ParamInfo& record, StandbyFormatSettings& formats) {
  // The dialog reads and writes the formats in a settings object; it gets a copy, so that the
  // view stays the one writer of the real ones.
  AppSettings edited = settings_;
  edited.sub_type = formats.sub_type;
  edited.video_sub_type = formats.video_sub_type;
  edited.compress_range = formats.compress_range;
  const int result = dialog_.Run(record, edited, yuy2_supported_, owner_);
  settings_.avi_dir = edited.avi_dir;
  settings_.bmp_list_dir = edited.bmp_list_dir;
  if (result != 1)
    return DialogAnswer::kCancel;
  formats = {edited.sub_type, edited.video_sub_type, edited.compress_range};
  // The camera choice goes with the record the view takes on OK.
  settings_.camera_choice = edited.camera_choice;
  return DialogAnswer::kOk;
}

DialogAnswer CaptureModeSeam::Run(CaptureModeChoice& choice) {
  // The view's step is 1..1000; anything else is shown as the nearest of those.
  CaptureModeValues values{
      choice.change_settings ? 1 : 0, choice.capture_mode,
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(choice.frame_step, 1, 1000))};
  if (RunCaptureModeDialog(values, messages_, owner_) != 1)
    return DialogAnswer::kCancel;
  choice = {values.check == 1, values.mode, values.step};
  return DialogAnswer::kOk;
}

ViewDialogs MakeDialogSeams(RunContext& context, MessagePort& messages, QWidget* owner) {
  return {
      std::make_unique<StandbySettingsSeam>(messages, context.settings(),
                                            context.identity().yuy2_supported, owner),
      std::make_unique<CaptureModeSeam>(messages, owner),
      std::make_unique<ListEditorSeam>(messages, TextLocaleOfLang(context.identity().lang), owner)};
}

}  // namespace lumora
