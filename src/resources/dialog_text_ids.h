#pragma once
// Numbers of dialog texts that no control number names. A dialog's caption is control 0; the
// texts of static texts and group boxes without a number of their own are numbered here from
// -1, per dialog, in the order the dialog lists its controls. Numbered controls (buttons, check
// boxes, radio buttons) are addressed by their own numbers, which their dialogs declare.

#include <cstdint>

namespace lumora::dialog_text {

inline constexpr std::int32_t kCaption = 0;

// About box, dialog 100.
namespace about {
inline constexpr std::int32_t kVersion = -1;
}

// Image list editor, dialog 136.
namespace list_editor {
inline constexpr std::int32_t kSpeedGroup = -1;
inline constexpr std::int32_t kSpeedUnit = -2;
inline constexpr std::int32_t kFilesGroup = -3;
inline constexpr std::int32_t kClearGroup = -4;
inline constexpr std::int32_t kPreviewGroup = -5;
}  // namespace list_editor

// Stand-by settings, dialog 141.
namespace standby_settings {
inline constexpr std::int32_t kSourceGroup = -1;
inline constexpr std::int32_t kParameterGroup = -2;
inline constexpr std::int32_t kVideoSubtypeLabel = -3;
inline constexpr std::int32_t kSxLabel = -4;
inline constexpr std::int32_t kSyLabel = -5;
inline constexpr std::int32_t kXlngLabel = -6;
inline constexpr std::int32_t kYlngLabel = -7;
inline constexpr std::int32_t kColourSpaceLabel = -8;
inline constexpr std::int32_t kOutputSizeLabel = -9;
inline constexpr std::int32_t kLoopGroup = -10;
inline constexpr std::int32_t kFolderBrowserTitle = -11;  // the title of the folder browser
}  // namespace standby_settings

// Reconnect wait, dialog 144.
namespace reconnect {
inline constexpr std::int32_t kMessage = -1;
}

// Capture mode, dialog 145.
namespace capture_mode {
inline constexpr std::int32_t kModeGroup = -1;
inline constexpr std::int32_t kStepLabel = -2;
inline constexpr std::int32_t kStepNotANumber = -3;  // the box shown for a step that is no number
}  // namespace capture_mode

}  // namespace lumora::dialog_text
