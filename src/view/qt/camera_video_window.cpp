/*
 * Shows a camera's newest frame by polling it from a timer. Each tick compares the sample's
 * sequence number with the last one shown, converts a new sample into a pixel buffer owned by the
 * window and asks for a repaint. Painting uses only that converted image, never the camera.
 */
#include "view/qt/camera_video_window.h"

#include <QPainter>

namespace lumora {
namespace {

// About the frame rate of a camera; a frame is never shown twice.
constexpr int kRefreshPeriodMs = 30;

}  // namespace

CameraVideoWindow::CameraVideoWindow(QWidget* owner, DSFunctionCam& camera)
    : QWidget(owner), camera_(camera) {
  // Qt no longer clears the background, so paintEvent has to cover the whole window on both of its
  // paths.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
  refresh_.setInterval(kRefreshPeriodMs);
  connect(&refresh_, &QTimer::timeout, this, &CameraVideoWindow::TakeNewestFrame);
}

CameraVideoWindow::~CameraVideoWindow() {
  camera_.DetachVideoWindow(*this);
}

std::int32_t CameraVideoWindow::OwnerClientWidth() const {
  return parentWidget() != nullptr ? parentWidget()->contentsRect().width() : 0;
}

std::int32_t CameraVideoWindow::OwnerClientHeight() const {
  return parentWidget() != nullptr ? parentWidget()->contentsRect().height() : 0;
}

bool CameraVideoWindow::ShowAt(const VideoRect& rect) {
  if (parentWidget() == nullptr)
    return false;
  MoveTo(rect);
  raise();
  show();
  refresh_.start();
  // Takes a frame at once instead of waiting for the first tick.
  TakeNewestFrame();
  return true;
}

bool CameraVideoWindow::MoveTo(const VideoRect& rect) {
  setGeometry(rect.left, rect.top, rect.width(), rect.height());
  return true;
}

void CameraVideoWindow::TakeNewestFrame() {
  const std::shared_ptr<const CameraSample> sample = camera_.CurrentFrame();
  if (!sample || sample->sequence == shown_sequence_)
    return;
  // The image borrows pixels_, which the conversion may reallocate.
  image_ = QImage();
  // On failure the sequence number stays unchanged, so the next tick tries again; until one
  // succeeds the window paints black.
  if (!converter_.ToBgrx(sample->header, sample->bytes(), pixels_))
    return;
  // Rows are packed at four bytes a pixel: a width of 640 gives 2560 bytes a row.
  image_ = QImage(pixels_.data(), sample->header.width, sample->header.height,
                  sample->header.width * 4, QImage::Format_RGB32);
  shown_sequence_ = sample->sequence;
  update();
}

void CameraVideoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), image_);
}

}  // namespace lumora
