/*
 * Keeps the latest frame behind a mutex: Present swaps it in and asks for a repaint, and
 * paintEvent draws it stretched to the whole widget. Detach only hides the widget, so the last
 * frame stays held and shows again at the next Attach until Present replaces it.
 */
#include "view/qt/video_window.h"

#include <QImage>
#include <QPainter>

namespace lumora {

VideoWindow::VideoWindow(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Mouse input belongs to the owner (the data play window is disabled for the same reason).
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

ClientArea VideoWindow::OwnerClientArea() const {
  const QWidget* owner = parentWidget();
  if (owner == nullptr)
    return {};
  return {owner->width(), owner->height()};
}

bool VideoWindow::Attach(const VideoRect& rect) {
  if (parentWidget() == nullptr)
    return false;
  Place(rect);
  raise();
  show();
  return true;
}

void VideoWindow::Place(const VideoRect& rect) {
  setGeometry(rect.left, rect.top, rect.width(), rect.height());
}

void VideoWindow::Present(std::shared_ptr<const DisplayImage> image) {
  {
    const std::lock_guard lock(image_mutex_);
    image_ = std::move(image);
  }
  // Runs update() at once on the widget's thread and queues it there from any other.
  QMetaObject::invokeMethod(
      this, [this] { update(); }, Qt::AutoConnection);
}

void VideoWindow::Detach() {
  hide();
}

void VideoWindow::paintEvent(QPaintEvent* /*event*/) {
  std::shared_ptr<const DisplayImage> image;
  {
    // The copied pointer keeps the pixels alive while they are drawn without the lock, as the
    // QImage below only refers to them.
    const std::lock_guard lock(image_mutex_);
    image = image_;
  }
  QPainter painter(this);
  if (!image || image->width <= 0 || image->height <= 0) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  const QImage frame(image->pixels.data(), image->width, image->height, image->stride,
                     QImage::Format_BGR888);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), frame);
}

}  // namespace lumora
