#pragma once
// Icon 128: the program's icon (window, about box).

#include <QIcon>

namespace lumora {

inline constexpr int kAppIconId = 128;

QIcon AppIcon();

}  // namespace lumora
