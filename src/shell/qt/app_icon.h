#pragma once
// Icon 128: the program's icon (window, about box, and the icons an install ships).

#include <QIcon>

#include <string>

class QPainter;

namespace lumora {

inline constexpr int kAppIconId = 128;

QIcon AppIcon();

// Draws icon 128 into the square (0, 0)-(size, size) of `painter`. AppIcon's pixmaps and the
// installed PNGs (packaging/icons) are drawn by this.
void PaintAppIcon(QPainter& painter, int size);

// Icon 128 as an SVG document: the same shapes and colours on 128 x 128 user units.
std::string AppIconSvg();

}  // namespace lumora
