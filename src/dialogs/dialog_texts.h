#pragma once
// The texts the three dialogs draw that the string table does not carry: control labels,
// captions of the templates and the two preview pictures. Message boxes, titles and file filters
// come from the string table by number.

#include <string>

namespace lumora {

enum class DialogText {
  // Image list editor
  kListEditCaption,  // the template's caption, replaced when the dialog opens
  kSave,
  kCancel,
  kAdd,
  kDelete,
  kClear,
  kSpeedGroup,
  kSpeedUnit,
  kAddDeleteGroup,
  kClearGroup,
  kPreviewGroup,
  kUp,
  kDown,
  kNoImagePicture,        // picture 137
  kCannotPreviewPicture,  // picture 139
  // Stand-by settings
  kReadyModeCaption,
  kOk,
  kSourceGroup,
  kMovieRadio,
  kListRadio,
  kCameraRadio,
  kFolderRadio,
  kBrowse,
  kParameterGroup,
  kVideoSubtypeLabel,
  kCompressRange,
  kSxLabel,
  kSyLabel,
  kXlngLabel,
  kYlngLabel,
  kColourFormatLabel,
  kOutputSizeLabel,
  kLoopGroup,
  kLoopOn,
  kLoopOff,
  kNoDevice,
  kFolderBrowserTitle,
  // Capture mode
  kCaptureModeCaption,
  kChangeSettings,
  kCaptureModeGroup,
  kStepAfterCapture,
  kSeekAfterCapture,
  kCaptureOnly,
  kFrameStepLabel,
  kStepNotANumber,  // the validation message for a step that is not a number
};

// The text in the active language (UTF-8).
std::string LoadDialogText(DialogText which);

}  // namespace lumora
