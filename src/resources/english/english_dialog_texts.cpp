// The dialogs' texts in English, by dialog number and control number.

#include <array>

#include "english_tables.h"
#include "resources/dialog_text_ids.h"

namespace lumora::english {
namespace {

using namespace dialog_text;

// A text is found by its pair of numbers, because control numbers recur: control 1 is "OK" in
// dialog 100 but "Save" in dialog 136. A pair left out here is served in Japanese by DialogText,
// whereas a null text makes CopySet refuse the whole module. The pairs are the ones
// JapaneseDialogTexts uses, and the %s of about::kVersion appears in both languages, so it must
// survive any rewording. std::to_array counts the rows, so adding one needs no size changed.
constexpr auto kDialogTexts = std::to_array<LumoraDialogTextEntry>({
    // About box.
    {100, kCaption, "About Lumora2"},
    {100, about::kVersion, "Lumora2 Version %s"},
    {100, 1, "OK"},
    // Image list editor.
    {136, kCaption, "Image List File Editor"},
    {136, 1, "Save"},
    {136, 2, "Cancel"},
    {136, 1002, "Add"},
    {136, 1003, "Delete"},
    {136, list_editor::kSpeedGroup, "Speed [min 50]"},
    {136, list_editor::kSpeedUnit, "ms"},
    {136, list_editor::kFilesGroup, "Add/Delete Files"},
    {136, 1006, "Clear"},
    {136, list_editor::kClearGroup, "Reset"},
    {136, list_editor::kPreviewGroup, "Preview"},
    {136, 1012, "↑"},
    {136, 1013, "↓"},
    // Board selection (shown before a language set is loaded, so these serve only a set that is
    // installed earlier).
    {140, kCaption, "Dialog"},
    {140, 1, "OK"},
    {140, 2, "Cancel"},
    // Stand-by settings.
    {141, kCaption, "Video Input Standby Settings"},
    {141, 1, "OK"},
    {141, 2, "Cancel"},
    {141, standby_settings::kSourceGroup, "Capture Source"},
    {141, 1014, "Movie File"},
    {141, 1015, "Image List File"},
    {141, 1016, "Camera"},
    {141, 1017, "Folder"},
    {141, 1019, "..."},
    {141, 1031, "No camera"},
    {141, standby_settings::kParameterGroup, "Parameters"},
    {141, standby_settings::kVideoSubtypeLabel, "Video subtype:"},
    {141, 1045, "Compress Range"},
    {141, standby_settings::kSxLabel, "sx:"},
    {141, standby_settings::kSyLabel, "sy:"},
    {141, standby_settings::kXlngLabel, "xlng:"},
    {141, standby_settings::kYlngLabel, "ylng:"},
    {141, 1027, "* Up to 2048 x 2048"},
    {141, standby_settings::kColourSpaceLabel, "Pixel format:"},
    {141, standby_settings::kOutputSizeLabel, "Output size:"},
    {141, standby_settings::kLoopGroup, "Looping"},
    {141, 1023, "Loop"},
    {141, 1028, "No loop"},
    {141, standby_settings::kFolderBrowserTitle, "Select Folder"},
    // Reconnect wait.
    {144, kCaption, "Reconnect"},
    {144, 2, "Cancel"},
    {144, reconnect::kMessage, "Reconnecting..."},
    // Capture mode.
    {145, kCaption, "Capture Mode Settings"},
    {145, 1035, "Change the settings"},
    {145, capture_mode::kModeGroup, "Capture Mode"},
    {145, 1036, "Step after capture"},
    {145, 1037, "Seek after capture"},
    {145, 1038, "Capture only"},
    {145, capture_mode::kStepLabel, "Frames per step:"},
    {145, 1, "OK"},
    {145, 2, "Cancel"},
    {145, capture_mode::kStepNotANumber, "Enter a whole number from 0 to 4294967295."},
});

}  // namespace

// The span views the constant array rather than a copy, so it is valid only while the module stays
// loaded. The entry point calls this once for data() and once for size(); the two agree because
// both calls view the same array.
std::span<const LumoraDialogTextEntry> DialogTexts() {
  return kDialogTexts;
}

}  // namespace lumora::english
