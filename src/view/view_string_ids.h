#pragma once
// Numbers of the string table texts the view uses; to be folded into the one
// header of string numbers.

#include <cstdint>

namespace lumora::view_string {

inline constexpr std::uint32_t kPictureSize = 132;  // "画面サイズ : %4d x %4d"
inline constexpr std::uint32_t kNoCamera = 135;  // "外部カメラが接続されていません"
inline constexpr std::uint32_t kDataPlayMode = 138;  // "データ再生モード"
inline constexpr std::uint32_t kOpenPrompt = 139;  // "再生するファイルを開いてください"
inline constexpr std::uint32_t kCameraMode = 140;   // "外部カメラキャプチャモード"
inline constexpr std::uint32_t kStandbyMode = 141;  // "映像入力待ち受けモード"
inline constexpr std::uint32_t kMovieFilter = 144;  // "動画ファイル(*avi,...)|*.avi;...|"
inline constexpr std::uint32_t kMovieDialogTitle = 145;  // "動画ファイルを開く"
inline constexpr std::uint32_t kFrameCounter = 149;      // "フレーム : %03d/%03d"
inline constexpr std::uint32_t kListFilter = 199;  // "画像リストファイル(*lst)|*.lst|"
inline constexpr std::uint32_t kListDialogTitle = 200;  // "画像リストファイルを開く"

}  // namespace lumora::view_string
