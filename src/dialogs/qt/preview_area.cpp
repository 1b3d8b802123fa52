/*
 * Keeps the last picture it was given and repaints from it on demand, over white that stays
 * visible when the picture is null.
 */
#include "dialogs/qt/preview_area.h"

#include <QPainter>

namespace lumora {

void PreviewArea::Show(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void PreviewArea::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (picture_.isNull())
    return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), picture_);
}

}  // namespace lumora
