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
  image_ = std::move(image);
  update();
}

void VideoWindow::Detach() {
  hide();
}

void VideoWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (!image_ || image_->width <= 0 || image_->height <= 0) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  const QImage frame(image_->pixels.data(), image_->width, image_->height, image_->stride,
                     QImage::Format_BGR888);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), frame);
}

}  // namespace lumora
