#pragma once
// The numbers of the tool's texts, one name each. Every piece of code that loads a text names it
// from here; the built-in Japanese table (japanese_strings.cpp) and any installed language set
// carry the same numbers. A name says what the text is, not where it is used.

#include <cstdint>

namespace lumora {

namespace string_id {
// Titles and names.
inline constexpr std::uint32_t kMainFrameTitle = 128;      // "Lumora2"
inline constexpr std::uint32_t kAppTitle = 57344;          // "Lumora2": every box's caption
inline constexpr std::uint32_t kIdleMessage = 57345;       // "レディ": the idle status line
inline constexpr std::uint32_t kBoardEntry = 131;          // "ﾎﾞｰﾄﾞ#%d"
inline constexpr std::uint32_t kScreenSize = 132;          // "画面サイズ : %4d x %4d"
inline constexpr std::uint32_t kBoardChoiceCaption = 133;  // "ボード番号設定"
inline constexpr std::uint32_t kPlaybackModeName = 138;    // "データ再生モード"
inline constexpr std::uint32_t kCameraCaptureModeName = 140;  // "外部カメラキャプチャモード"
inline constexpr std::uint32_t kStandbyModeName = 141;        // "映像入力待ち受けモード"
inline constexpr std::uint32_t kFrameCounter = 149;           // "フレーム : %03d/%03d"
inline constexpr std::uint32_t kCameraDeviceEntry = 155;  // "デバイス%d : %s"
inline constexpr std::uint32_t kMaxSizeNote = 165;        // "※2048 × 2048 まで"
inline constexpr std::uint32_t kListEditorTitle = 193;  // "画像リストファイルエディタ"
inline constexpr std::uint32_t kListEditorTitleWithFile = 194;  // "... [%s]"
inline constexpr std::uint32_t kListEditorTitleNewFile = 195;   // "... [新規lstファイル]"

// File dialogs: filters ("NAME|PATTERNS|") and titles.
inline constexpr std::uint32_t kMovieFileFilter = 144;  // "動画ファイル(*avi,*.wmv,*.mpg)|..."
inline constexpr std::uint32_t kOpenMovieTitle = 145;   // "動画ファイルを開く"
inline constexpr std::uint32_t kLstFileFilter = 159;    // "LSTファイル(*.lst)|*.lst|"
inline constexpr std::uint32_t kPictureFileFilter = 196;  // "画像ファイル(*bmp,...)|..."
inline constexpr std::uint32_t kImageListFileFilter = 199;  // "画像リストファイル(*lst)|*.lst|"
inline constexpr std::uint32_t kOpenImageListTitle = 200;  // "画像リストファイルを開く"

// Prompts and questions.
inline constexpr std::uint32_t kOpenFilePrompt = 139;  // "再生するファイルを開いてください"
inline constexpr std::uint32_t kSetDisplaySpeedPrompt = 158;  // "表示スピードを設定して下さい"
inline constexpr std::uint32_t kChooseListToDeletePrompt = 161;  // "削除するリストを選択..."
inline constexpr std::uint32_t kDeleteAllListsQuestion = 162;  // "リストをすべて削除します。..."
inline constexpr std::uint32_t kReconnectQuestion = 187;  // "システムダウン！再接続しますか？"
inline constexpr std::uint32_t kSetImageListPrompt = 198;  // "画像リストを設定して下さい"

// Command line and start-up.
inline constexpr std::uint32_t kBadBoardNumber = 134;  // "ボード番号が不正です"
inline constexpr std::uint32_t kBadParameters = 167;  // "不正なパラメータが渡されました"
inline constexpr std::uint32_t kBoardNotAttached = 176;  // "ボード番号(#%d)は装着されていません..."
inline constexpr std::uint32_t kBadFolder = 201;  // "フォルダの指定に誤りがあります(%s)。"
inline constexpr std::uint32_t kFolderPathTooLong = 202;  // "フォルダのパスが長すぎます..."
inline constexpr std::uint32_t kBadSettingValue = 166;  // "設定値に誤りがあります"
inline constexpr std::uint32_t kDisplaySpeedOutOfRange = 188;  // "表示スピードは50ms以上..."
inline constexpr std::uint32_t kQuitting = 189;                // "Lumora2を終了します"

// The sources.
inline constexpr std::uint32_t kNoCameraConnected = 135;  // "外部カメラが接続されていません"
inline constexpr std::uint32_t kListOpenError = 136;  // "lstファイルオープンエラー"
inline constexpr std::uint32_t kListDamaged = 137;    // "lstファイルが破損しています"
inline constexpr std::uint32_t kCameraConnectFailed = 142;  // "外部カメラと接続できませんでした"
inline constexpr std::uint32_t kBitmapOpenFailed = 148;  // "BMPファイルが開けませんでした"
inline constexpr std::uint32_t kVideoInterfaceError =
    150;  // "...インターフェースエラー\nLumora2を終了します"
inline constexpr std::uint32_t kCannotPlayFile = 151;  // "このファイルは再生できません"
inline constexpr std::uint32_t kNoVideoSize = 152;  // "ビデオの画面サイズを取得できませんでした"
inline constexpr std::uint32_t kNoStopFrame = 153;  // "再生終了フレームを取得できませんでした"
inline constexpr std::uint32_t kCaptureFailed = 154;  // "キャプチャに失敗しました"
inline constexpr std::uint32_t kFileOpenError = 180;  // "ファイルオープンエラーが発生しました"
inline constexpr std::uint32_t kOutOfMemory = 184;  // "メモリ確保に失敗しました"
inline constexpr std::uint32_t kReadFailed = 190;   // "%s の読み込みに失敗しました"
inline constexpr std::uint32_t kCameraSizeRefused = 191;  // "幅:%d, 高さ:%d には設定できません！"
// Refused saves of an image list file: a name the list's code page cannot hold, a failed write.
inline constexpr std::uint32_t kListNameNotSavable = 203;  // "lstファイルに保存できない..."
inline constexpr std::uint32_t kListWriteFailed = 204;  // "lstファイルの書き込みに失敗しました"
// A camera whose pixel format the tool cannot convert is not opened.
inline constexpr std::uint32_t kCameraFormatRefused = 205;  // "カメラの画素形式 %s は扱えません"
// Below the enumeration failure when the board service is not there: its socket and the way to
// start it.
inline constexpr std::uint32_t kBoardServiceHint = 206;  // "%s に接続できません。..."

// The board.
inline constexpr std::uint32_t kBoardInterfaceErrorQuit =
    143;  // "...インターフェースエラー\nLumoraを終了します"
inline constexpr std::uint32_t kBoardInterfaceError =
    168;  // "画像処理ボードとのインターフェースエラー"
inline constexpr std::uint32_t kNoKtUnit = 169;  // "ＫＴユニットを認識できませんでした"
inline constexpr std::uint32_t kOpenCommandFailed =
    170;  // "オープンコマンドがドライバ内で異常終了しました"
inline constexpr std::uint32_t kBoardCountReadFailed = 171;  // "ボード枚数の読み出しに失敗しました"
inline constexpr std::uint32_t kBoardNumberReadFailed =
    172;  // "ボード番号の読み出しに失敗しました"
inline constexpr std::uint32_t kDuplicateBoardNumber = 173;  // "同じボード番号が設定されています"
inline constexpr std::uint32_t kBoardLibraryError = 174;  // "DLLでエラーが発生しました"
inline constexpr std::uint32_t kDriverError = 175;  // "ドライバでエラーが発生しました"
inline constexpr std::uint32_t kDriverParameterError = 177;  // "パラメータエラーが発生しました"
inline constexpr std::uint32_t kDriverOutOfResources =
    178;  // "ドライバを動作させるリソースが不足しています"
inline constexpr std::uint32_t kDriverNotRunning =
    179;  // "ドライバがインストールされていないか..."
inline constexpr std::uint32_t kBoardFileTypeError =
    181;  // "ファイルタイプエラーが発生しました..."
inline constexpr std::uint32_t kBoardFileMismatch = 182;  // "ファイルがボードに対応していません"
inline constexpr std::uint32_t kBoardFileAccessFailed = 183;  // "ファイルアクセスに失敗しました"
inline constexpr std::uint32_t kOnBoardSystemFailed =
    185;  // "オンボードシステムを起動できませんでした"
inline constexpr std::uint32_t kCommandPortOpenFailed =
    186;  // "コマンドポートのオープンに失敗しました"
}  // namespace string_id

// The main window's commands. A command's prompt (status line text, a line feed, then the
// tooltip) is the text under the command's own number.
namespace command_id {
inline constexpr std::uint32_t kPlay = 32774;           // "再生"
inline constexpr std::uint32_t kPause = 32775;          // "一時停止"
inline constexpr std::uint32_t kStop = 32776;           // "停止"
inline constexpr std::uint32_t kStretch = 32783;        // "画面引き伸ばし"
inline constexpr std::uint32_t kOpenMovie = 32784;      // "動画ファイルを開く"
inline constexpr std::uint32_t kSwitchMode = 32788;     // "モード切り替え"
inline constexpr std::uint32_t kConnectCamera = 32792;  // "外部カメラの接続/切断"
inline constexpr std::uint32_t kCapture = 32804;        // "画面キャプチャ"
inline constexpr std::uint32_t kNewImageList = 32805;   // "画像リストファイル作成"
inline constexpr std::uint32_t kOpenImageList = 32806;  // "画像リストファイルを開く"
inline constexpr std::uint32_t kEditImageList = 32807;  // "画像リストファイルの編集"
inline constexpr std::uint32_t kFrameForward = 32811;   // "1フレーム進む"
inline constexpr std::uint32_t kFrameBack = 32812;      // "1フレーム戻る"
inline constexpr std::uint32_t kSwitchStandby = 32822;  // "映像入力待ち受けモード切り替え"
inline constexpr std::uint32_t kCaptureModeSettings = 32828;  // "キャプチャモードの設定"
inline constexpr std::uint32_t kFixVideoInput = 32830;        // "映像入力固定"
inline constexpr std::uint32_t kAbout = 57664;                // "バージョン情報"
inline constexpr std::uint32_t kExit = 57665;                 // "アプリケーションを終了"
inline constexpr std::uint32_t kToggleToolBar = 59392;  // "ツール バーの 表示/非表示"
inline constexpr std::uint32_t kToggleStatusBar = 59393;  // "ステータス バーの 表示/非表示"
}  // namespace command_id

}  // namespace lumora
