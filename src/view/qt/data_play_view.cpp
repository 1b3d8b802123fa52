/*
 * Makes, places and deletes the disabled child widget around the movie's video window; calls made
 * while there is none do nothing or return null.
 */
#include "view/qt/data_play_view.h"

namespace lumora {

CDataPlayView::CDataPlayView(QWidget* parent)
    : QWidget(parent), video_window_(new VideoWindow(this)) {
  setObjectName(QString::number(kControlId));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void CDataPlayView::paintEvent(QPaintEvent* /*event*/) {}

bool DataPlayWindowHolder::Create() {
  // A repeated Create replaces the widget, so the holder has one at most.
  Destroy();
  auto* window = new CDataPlayView(&parent_);
  window_ = window;
  // It has no area until Place gives it one.
  window->setGeometry(0, 0, 0, 0);
  window->show();
  window->setEnabled(false);  // so that it ignores the mouse
  return true;
}

void DataPlayWindowHolder::Destroy() {
  // QPointer turns null when its widget is deleted, so a second call is harmless.
  delete window_.data();
}

void DataPlayWindowHolder::Place(const VideoRect& rect) {
  CDataPlayView* window = window_.data();
  if (window == nullptr)
    return;
  window->setGeometry(rect.left, rect.top, rect.width(), rect.height());
  window->update();
}

VideoWindowPort* DataPlayWindowHolder::video_window() {
  CDataPlayView* window = window_.data();
  return window == nullptr ? nullptr : window->video_window_port();
}

}  // namespace lumora
