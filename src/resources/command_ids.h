#pragma once
// Command numbers: the identifiers of menu items, toolbar buttons and accelerators, and the
// numbers of their prompt strings ("status line prompt\ntooltip").

#include <cstdint>

namespace lumora {

enum class CommandId : std::int32_t {
  kPlay = 32774,
  kPause = 32775,
  kStop = 32776,
  kStretch = 32783,
  kOpenMovie = 32784,
  kModeSwitch = 32788,
  kConnect = 32792,
  kScreenCapture = 32804,
  kCreateList = 32805,
  kOpenList = 32806,
  kEditList = 32807,
  kStepForward = 32811,
  kStepBack = 32812,
  kStandby = 32822,
  kCaptureModeSettings = 32828,
  kInputFix = 32830,
  // The frame's and the application's own.
  kEditCopy = 57634,
  kEditCut = 57635,
  kEditPaste = 57637,
  kEditUndo = 57643,
  kAbout = 57664,
  kExit = 57665,
  kNextPane = 57680,
  kPreviousPane = 57681,
  kToolBar = 59392,
  kStatusBar = 59393,
};

}  // namespace lumora
