#include "shell/qt/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace lumora {
namespace {

// A board-blue tile with a light frame standing for a picture on its way to the board.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1F, 0x4E, 0x8C));
  painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
  painter.setBrush(QColor(0xF2, 0xC1, 0x4E));
  painter.drawRect(QRectF(s * 0.18, s * 0.22, s * 0.64, s * 0.44));
  painter.setBrush(QColor(0x3C, 0x9D, 0x5D));
  QPolygonF hill;
  hill << QPointF(s * 0.18, s * 0.66) << QPointF(s * 0.42, s * 0.38) << QPointF(s * 0.60, s * 0.56)
       << QPointF(s * 0.68, s * 0.48) << QPointF(s * 0.82, s * 0.66);
  painter.drawPolygon(hill);
  painter.setBrush(QColor(0xE8, 0xEE, 0xF6));
  painter.drawRect(QRectF(s * 0.18, s * 0.74, s * 0.64, s * 0.08));
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48})
    icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace lumora
