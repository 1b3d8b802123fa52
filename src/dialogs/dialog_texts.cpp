/*
 * Maps each DialogText value to a fixed literal, mostly Japanese, through one switch that keeps no
 * state. The literals are ordinary narrow strings, so this source has to stay in UTF-8 for callers
 * to receive UTF-8.
 */
#include "dialogs/dialog_texts.h"

namespace lumora {

std::string LoadDialogText(DialogText which) {
  // Without a default label, a compiler that checks enum switches can warn when a new enumerator
  // has no case.
  switch (which) {
    case DialogText::kListEditCaption:
      return "BMPリストファイルエディット";
    case DialogText::kSave:
      return "保存";
    case DialogText::kCancel:
      return "キャンセル";
    case DialogText::kAdd:
      return "追加";
    case DialogText::kDelete:
      return "削除";
    case DialogText::kClear:
      return "クリア";
    case DialogText::kSpeedGroup:
      // The 50 here repeats ListEditModel::kMinSpeed, which Save enforces; change them together.
      return "表示スピード[min50]";
    case DialogText::kSpeedUnit:
      return "ms";
    case DialogText::kAddDeleteGroup:
      return "ファイルの追加/削除";
    case DialogText::kClearGroup:
      return "初期化";
    case DialogText::kPreviewGroup:
      return "プレビュー";
    case DialogText::kUp:
      return "↑";
    case DialogText::kDown:
      return "↓";
    case DialogText::kNoImagePicture:
      return "No Image";
    case DialogText::kCannotPreviewPicture:
      return "プレビューを作成できません";
    case DialogText::kReadyModeCaption:
      return "映像入力待ち受けモード設定";
    case DialogText::kOk:
      return "OK";
    case DialogText::kSourceGroup:
      return "キャプチャ対象";
    case DialogText::kMovieRadio:
      return "動画ファイル";
    case DialogText::kListRadio:
      return "BMPListファイル";
    case DialogText::kCameraRadio:
      return "外部カメラ";
    case DialogText::kFolderRadio:
      // Half-width katakana, unlike the full-width spelling in kFolderBrowserTitle, so a text
      // search for one does not find the other.
      return "ﾌｫﾙﾀﾞ指定";
    case DialogText::kBrowse:
      return "...";
    case DialogText::kParameterGroup:
      return "パラメータ";
    case DialogText::kVideoSubtypeLabel:
      return "ビデオサブタイプ";
    case DialogText::kCompressRange:
      return "Compress Range";
    case DialogText::kSxLabel:
      return "sx:";
    case DialogText::kSyLabel:
      return "sy:";
    case DialogText::kXlngLabel:
      return "xlng:";
    case DialogText::kYlngLabel:
      return "ylng:";
    case DialogText::kColourFormatLabel:
      return "色空間 / 圧縮:";
    case DialogText::kOutputSizeLabel:
      return "出力サイズ:";
    case DialogText::kLoopGroup:
      return "ループ設定";
    case DialogText::kLoopOn:
      return "ループ有り";
    case DialogText::kLoopOff:
      return "ループ無し";
    case DialogText::kNoDevice:
      return "no device";
    case DialogText::kFolderBrowserTitle:
      return "フォルダの選択";
    case DialogText::kCaptureModeCaption:
      return "キャプチャモード設定";
    case DialogText::kChangeSettings:
      return "設定を変更する";
    case DialogText::kCaptureModeGroup:
      return "キャプチャモード";
    case DialogText::kStepAfterCapture:
      // This text and the next two belong to CaptureModeValues::mode 0, 1 and 2, in that order.
      return "キャプチャ後コマ送り";
    case DialogText::kSeekAfterCapture:
      return "キャプチャ後シーク";
    case DialogText::kCaptureOnly:
      return "キャプチャのみ";
    case DialogText::kFrameStepLabel:
      return "フレームのステップ数";
    case DialogText::kStepNotANumber:
      // The bounds are those of ParseUnsigned, not the 1..1000 range: 5000 passes the parse and is
      // clamped later by Accepted.
      return "0 から 4294967295 までの整数を入力してください。";
  }
  // Reached only by a value that is not one of the enumerators.
  return {};
}

}  // namespace lumora
