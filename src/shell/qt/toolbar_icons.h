#pragma once
// The 16 x 16 pictures of toolbar 128, drawn in code: one per command of the toolbar.

#include <QIcon>

#include "resources/command_ids.h"

namespace lumora {

inline constexpr int kToolbarIconSize = 16;

// The picture of `command`; a null icon for a command that has no button.
QIcon ToolbarIcon(CommandId command);

}  // namespace lumora
