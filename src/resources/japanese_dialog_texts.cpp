// The built-in Japanese texts of the dialogs, by dialog number and control number.

#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"

#include <vector>

namespace lumora {

std::span<const DialogTextEntry> JapaneseDialogTexts() {
  using namespace dialog_text;
  static const std::vector<DialogTextEntry> kJapanese = {
      // About box.
      {100, kCaption, "バージョン情報 Lumora2"},
      {100, about::kVersion, "Lumora2 Version %s"},
      {100, 1, "OK"},
      // Image list editor; its caption is replaced by strings 194 and 195 when it opens.
      {136, kCaption, "BMPリストファイルエディット"},
      {136, 1, "保存"},
      {136, 2, "キャンセル"},
      {136, 1002, "追加"},
      {136, 1003, "削除"},
      {136, list_editor::kSpeedGroup, "表示スピード[min50]"},
      {136, list_editor::kSpeedUnit, "ms"},
      {136, list_editor::kFilesGroup, "ファイルの追加/削除"},
      {136, 1006, "クリア"},
      {136, list_editor::kClearGroup, "初期化"},
      {136, list_editor::kPreviewGroup, "プレビュー"},
      {136, 1012, "↑"},
      {136, 1013, "↓"},
      // Board selection; its caption is replaced by string 133 when it opens.
      {140, kCaption, "Dialog"},
      {140, 1, "OK"},
      {140, 2, "キャンセル"},
      // Stand-by settings.
      {141, kCaption, "映像入力待ち受けモード設定"},
      {141, 1, "OK"},
      {141, 2, "キャンセル"},
      {141, standby_settings::kSourceGroup, "キャプチャ対象"},
      {141, 1014, "動画ファイル"},
      {141, 1015, "BMPListファイル"},
      {141, 1016, "外部カメラ"},
      {141, 1017, "ﾌｫﾙﾀﾞ指定"},
      {141, 1019, "..."},
      {141, 1031, "no device"},  // the device list's one entry when there is no camera
      {141, standby_settings::kParameterGroup, "パラメータ"},
      {141, standby_settings::kVideoSubtypeLabel, "ビデオサブタイプ"},
      {141, 1045, "Compress Range"},
      {141, standby_settings::kSxLabel, "sx:"},
      {141, standby_settings::kSyLabel, "sy:"},
      {141, standby_settings::kXlngLabel, "xlng:"},
      {141, standby_settings::kYlngLabel, "ylng:"},
      {141, 1027, "※2048 × 2048 まで"},
      {141, standby_settings::kColourSpaceLabel, "色空間 / 圧縮:"},
      {141, standby_settings::kOutputSizeLabel, "出力サイズ:"},
      {141, standby_settings::kLoopGroup, "ループ設定"},
      {141, 1023, "ループ有り"},
      {141, 1028, "ループ無し"},
      {141, standby_settings::kFolderBrowserTitle, "フォルダの選択"},
      // Reconnect wait.
      {144, kCaption, "再接続"},
      {144, 2, "キャンセル"},
      {144, reconnect::kMessage, "再接続しています..."},
      // Capture mode.
      {145, kCaption, "キャプチャモード設定"},
      {145, 1035, "設定を変更する"},
      {145, capture_mode::kModeGroup, "キャプチャモード"},
      {145, 1036, "キャプチャ後コマ送り"},
      {145, 1037, "キャプチャ後シーク"},
      {145, 1038, "キャプチャのみ"},
      {145, capture_mode::kStepLabel, "フレームのステップ数"},
      {145, 1, "OK"},
      {145, 2, "キャンセル"},
      {145, capture_mode::kStepNotANumber, "0 から 4294967295 までの整数を入力してください。"},
  };
  return kJapanese;
}

}  // namespace lumora
