/*
 * Builds a font from a language number: an ordered family list, tried from the front, with a pixel
 * height and weight fixed per branch.
 */
#include "view/qt/view_font.h"

#include <QStringList>

namespace lumora {

QFont ViewTextFont(std::int32_t lang) {
  QFont font;
  if (lang == 0) {
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("monospace")});
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
  } else {
    font.setFamilies({QStringLiteral("Terminal"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
  }
  // Steers Qt's fallback to a fixed-pitch face when no listed family matches.
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace lumora
