/*
 * Builds a toolbar icon for a command by painting fixed integer coordinates onto a transparent
 * pixmap. ToolbarIcon first asks HasButton, then lets Draw pick the picture, with small shape
 * helpers for triangles and the folder. The painter is the only state they share: pen and brush
 * carry over from one step to the next, so each picture sets what it needs before drawing.
 */
#include "shell/qt/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

namespace lumora {
namespace {

const QColor kInk(30, 30, 30);
const QColor kBlue(30, 80, 200);
const QColor kGreen(20, 140, 40);
const QColor kRed(200, 30, 30);
const QColor kFolder(230, 180, 60);

// Points right, with the tip at the integer middle of top and bottom: 2 and 14 give y = 8. It
// leaves the painter without a pen, so a caller that draws lines afterwards must set one again.
void Triangle(QPainter& p, int left, int top, int right, int bottom, const QColor& colour) {
  const QPolygon shape(
      {QPoint(left, top), QPoint(right, (top + bottom) / 2), QPoint(left, bottom)});
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(shape);
}

void TriangleLeft(QPainter& p, int left, int top, int right, int bottom, const QColor& colour) {
  const QPolygon shape(
      {QPoint(right, top), QPoint(left, (top + bottom) / 2), QPoint(right, bottom)});
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(shape);
}

void Folder(QPainter& p) {
  p.setPen(QColor(150, 110, 20));
  p.setBrush(kFolder);
  p.drawRect(1, 5, 11, 8);
  // The tab's lower outline falls on y = 5, the same row as the body's upper outline, so the two
  // join.
  p.drawRect(1, 3, 5, 2);
}

void Draw(QPainter& p, CommandId command) {
  switch (command) {
    case CommandId::kModeSwitch:  // two arrows, one each way
      p.setPen(QPen(kBlue, 2));
      p.drawLine(2, 5, 11, 5);
      Triangle(p, 10, 2, 14, 8, kBlue);
      // Needed for more than the colour: Triangle switched the pen off, and without a new one the
      // second shaft would not appear.
      p.setPen(QPen(kGreen, 2));
      p.drawLine(5, 11, 14, 11);
      TriangleLeft(p, 1, 8, 5, 14, kGreen);
      break;
    case CommandId::kStandby:  // a board waiting for signals: a chip with a wave
      p.setPen(kInk);
      p.setBrush(QColor(60, 120, 60));
      p.drawRect(2, 6, 12, 8);
      // Gives three legs, at x = 4, 7 and 10; the next step, 13, ends the loop.
      for (int x = 4; x <= 12; x += 3) {
        p.drawLine(x, 14, x, 15);
      }
      p.setPen(QPen(kRed, 1));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, so this runs from 30 to 150 degrees,
      // centred on the top. Both arcs share the centre (8, 4).
      p.drawArc(4, 0, 8, 8, 30 * 16, 120 * 16);
      p.drawArc(6, 2, 4, 4, 30 * 16, 120 * 16);
      break;
    case CommandId::kOpenMovie:  // a folder with a film strip
      Folder(p);
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawRect(8, 7, 7, 8);
      p.setBrush(Qt::white);
      for (int y = 8; y <= 13; y += 2) {
        p.drawRect(9, y, 1, 1);
        p.drawRect(13, y, 1, 1);
      }
      break;
    case CommandId::kOpenList:  // a folder with a list of lines
      Folder(p);
      p.setPen(kInk);
      p.setBrush(Qt::white);
      p.drawRect(8, 6, 7, 9);
      for (int y = 8; y <= 13; y += 2)
        p.drawLine(10, y, 13, y);
      break;
    case CommandId::kStepBack:  // |<
      p.fillRect(2, 3, 2, 10, kInk);
      TriangleLeft(p, 4, 3, 13, 13, kInk);
      break;
    case CommandId::kPlay:  // >
      Triangle(p, 4, 2, 13, 14, kGreen);
      break;
    case CommandId::kPause:  // ||
      p.fillRect(4, 3, 3, 10, kBlue);
      p.fillRect(9, 3, 3, 10, kBlue);
      break;
    case CommandId::kStop:  // a square
      p.fillRect(4, 4, 8, 8, kRed);
      break;
    case CommandId::kStepForward:  // >|
      Triangle(p, 3, 3, 12, 13, kInk);
      p.fillRect(12, 3, 2, 10, kInk);
      break;
    case CommandId::kConnect:  // a plug
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(120, 120, 120));
      p.drawRect(5, 4, 6, 6);
      p.drawLine(6, 1, 6, 4);
      p.drawLine(10, 1, 10, 4);
      p.setPen(QPen(kInk, 2));
      p.drawLine(8, 10, 8, 15);
      break;
    case CommandId::kScreenCapture: {  // a camera
      p.setPen(kInk);
      p.setBrush(QColor(90, 90, 90));
      p.drawRect(1, 5, 14, 9);
      p.drawRect(4, 3, 4, 2);
      p.setBrush(Qt::white);
      p.drawEllipse(QPoint(8, 9), 3, 3);
      break;
    }
    case CommandId::kInputFix: {  // a padlock: the picture stays the same
      p.setPen(QPen(kInk, 2));
      p.setBrush(Qt::NoBrush);
      // The half circle is drawn before the body, which then covers its lower ends.
      p.drawArc(4, 1, 8, 9, 0, 180 * 16);
      p.setPen(kInk);
      p.setBrush(kFolder);
      p.drawRect(3, 6, 10, 8);
      p.fillRect(7, 9, 2, 3, kInk);
      break;
    }
    default:
      break;
  }
}

// Keep this list in step with the cases in Draw: a command missing here gets a null icon, while
// one listed only here gets a blank, fully transparent one.
bool HasButton(CommandId command) {
  switch (command) {
    case CommandId::kModeSwitch:
    case CommandId::kStandby:
    case CommandId::kOpenMovie:
    case CommandId::kOpenList:
    case CommandId::kStepBack:
    case CommandId::kPlay:
    case CommandId::kPause:
    case CommandId::kStop:
    case CommandId::kStepForward:
    case CommandId::kConnect:
    case CommandId::kScreenCapture:
    case CommandId::kInputFix:
      return true;
    default:
      return false;
  }
}

}  // namespace

QIcon ToolbarIcon(CommandId command) {
  if (!HasButton(command))
    return {};
  // Draw does not scale to this size, so a larger constant would leave the picture in the upper
  // left corner.
  QPixmap pixmap(kToolbarIconSize, kToolbarIconSize);
  // A new pixmap's contents are undefined until filled.
  pixmap.fill(Qt::transparent);
  {
    // The inner block ends the painter before the icon takes the pixmap.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    Draw(painter, command);
  }
  return QIcon(pixmap);
}

}  // namespace lumora
