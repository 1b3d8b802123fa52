#pragma once
// `text_font` on Linux: the listed face when it is installed, else a font of the
// listed height and weight that has the glyphs (Noto Sans CJK for Japanese).

#include <QFont>

#include <cstdint>

namespace lumora {

// `lang` 0: "ＭＳ ゴシック" 12 px bold; any other: "Terminal" 15 px medium.
QFont ViewTextFont(std::int32_t lang);

}  // namespace lumora
