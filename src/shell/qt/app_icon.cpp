/*
 * Draws the program's icon from shapes given as fractions of its size, either with a QPainter or
 * as SVG text. Both ways take their geometry from the same constants and scaling helpers and paint
 * in the same order, later shapes covering earlier ones. A shape added to one must be added to the
 * other to keep them alike.
 */
#include "shell/qt/app_icon.h"

#include <QPainter>
#include <QPixmap>

#include <cstdio>

namespace lumora {
namespace {

// A board-blue tile with a light frame standing for a picture on its way to the board. Places
// are fractions of the icon's size, so the pixmaps and the SVG share one drawing.
constexpr QRgb kTileColor = qRgb(0x1F, 0x4E, 0x8C);
constexpr qreal kTileCorner = 0.18;
constexpr QRgb kPictureColor = qRgb(0xF2, 0xC1, 0x4E);
constexpr QRectF kPicture(0.18, 0.22, 0.64, 0.44);
constexpr QRgb kHillColor = qRgb(0x3C, 0x9D, 0x5D);
// The first and last points lie on the picture's lower edge, 0.22 + 0.44 = 0.66, so the hill
// stands on it.
constexpr QPointF kHill[] = {{0.18, 0.66}, {0.42, 0.38}, {0.60, 0.56}, {0.68, 0.48}, {0.82, 0.66}};
constexpr QRgb kBandColor = qRgb(0xE8, 0xEE, 0xF6);
constexpr QRectF kBand(0.18, 0.74, 0.64, 0.08);

// The tile keeps half a pixel clear all round, whatever the size.
QRectF TileRect(qreal s) {
  // At size 16 this gives a 15 by 15 square starting at 0.5.
  return QRectF(0.5, 0.5, s - 1, s - 1);
}

QRectF Scaled(const QRectF& r, qreal s) {
  return QRectF(s * r.x(), s * r.y(), s * r.width(), s * r.height());
}

QPolygonF ScaledHill(qreal s) {
  QPolygonF hill;
  for (const QPointF& p : kHill)
    hill << QPointF(s * p.x(), s * p.y());
  return hill;
}

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap holds undefined pixels; clearing it keeps the area outside the rounded corners
  // transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  PaintAppIcon(painter, size);
  return pixmap;
}

// %g drops trailing zeros: 128 * 0.18 is written as 23.04.
std::string Number(qreal value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

std::string Colour(QRgb rgb) {
  // Room for #, six digits and the ending null; kTileColor gives #1f4e8c.
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", qRed(rgb), qGreen(rgb), qBlue(rgb));
  return text;
}

// `extra` goes in as it is between two attributes, so it must begin with a space.
std::string SvgRect(const QRectF& r, QRgb colour, const std::string& extra = "") {
  return "  <rect x=\"" + Number(r.x()) + "\" y=\"" + Number(r.y()) + "\" width=\"" +
         Number(r.width()) + "\" height=\"" + Number(r.height()) + "\"" + extra + " fill=\"" +
         Colour(colour) + "\"/>\n";
}

}  // namespace

void PaintAppIcon(QPainter& painter, int size) {
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // Without a pen the shapes get no outline, which would widen them.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(kTileColor));
  painter.drawRoundedRect(TileRect(s), s * kTileCorner, s * kTileCorner);
  painter.setBrush(QColor(kPictureColor));
  painter.drawRect(Scaled(kPicture, s));
  painter.setBrush(QColor(kHillColor));
  painter.drawPolygon(ScaledHill(s));
  painter.setBrush(QColor(kBandColor));
  painter.drawRect(Scaled(kBand, s));
}

std::string AppIconSvg() {
  const qreal s = 128;
  const std::string corner = Number(s * kTileCorner);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
      "viewBox=\"0 0 128 128\">\n";
  svg += SvgRect(TileRect(s), kTileColor, " rx=\"" + corner + "\" ry=\"" + corner + "\"");
  svg += SvgRect(Scaled(kPicture, s), kPictureColor);
  svg += "  <polygon points=\"";
  const QPolygonF hill = ScaledHill(s);
  // Points are x,y pairs parted by spaces; the first is 23.04,84.48.
  for (qsizetype i = 0; i < hill.size(); ++i)
    svg += (i == 0 ? "" : " ") + Number(hill[i].x()) + "," + Number(hill[i].y());
  svg += "\" fill=\"" + Colour(kHillColor) + "\"/>\n";
  svg += SvgRect(Scaled(kBand, s), kBandColor);
  svg += "</svg>\n";
  return svg;
}

// Each size is drawn anew, not scaled from one pixmap. Pixmaps need the application object to
// exist first.
QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48})
    icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace lumora
