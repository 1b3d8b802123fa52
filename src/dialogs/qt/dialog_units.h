#pragma once
// Dialog templates give places in dialog units; on screen one horizontal unit is a quarter and
// one vertical unit an eighth of the dialog font's average character cell.

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QRect>
#include <QWidget>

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

// Templates are measured for one font; with another, a label, check box or radio button whose text
// needs more room than its place grows to the right (centred texts on both sides) instead of
// being cut.
inline void FitTextWidths(QWidget& dialog) {
  const auto fit = [](QWidget* control, bool centred) {
    const int needed = control->sizeHint().width();
    QRect place = control->geometry();
    if (needed <= place.width())
      return;
    if (centred)
      place.moveLeft(place.left() - (needed - place.width()) / 2);
    place.setWidth(needed);
    control->setGeometry(place);
  };
  for (QLabel* label : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    fit(label, (label->alignment() & Qt::AlignHCenter) != 0);
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
    fit(box, false);
  for (QRadioButton* radio : dialog.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    fit(radio, false);
}

}  // namespace lumora
