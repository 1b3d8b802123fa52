#pragma once
// Dialog templates give places in dialog units; on screen one horizontal unit is a quarter and
// one vertical unit an eighth of the dialog font's average character cell.

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace lumora {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    cell_width_ = (metrics.horizontalAdvance(sample) / 26 + 1) / 2;
    cell_height_ = metrics.height();
  }
  int X(int units) const { return units * cell_width_ / 4; }
  int Y(int units) const { return units * cell_height_ / 8; }
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }

 private:
  int cell_width_ = 6;
  int cell_height_ = 13;
};

}  // namespace lumora
