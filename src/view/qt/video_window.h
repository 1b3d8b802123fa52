#pragma once
// The video window: a thin child widget that paints the source's current frame scaled into its
// rectangle with smooth scaling. Its owner is the view or the data play window. The window's
// thread only, but for Present, which a movie stepped by the serving core calls on the core's
// thread: the frame is handed over under a lock and painted by the window's thread.

#include <QWidget>

#include <memory>
#include <mutex>

#include "sources/common/video_window_port.h"

namespace lumora {

class VideoWindow final : public QWidget, public VideoWindowPort {
 public:
  // Created hidden, as a child of `owner`; the source shows it with Attach.
  explicit VideoWindow(QWidget* owner);

  ClientArea OwnerClientArea() const override;
  bool Attach(const VideoRect& rect) override;
  void Place(const VideoRect& rect) override;
  void Present(std::shared_ptr<const DisplayImage> image) override;
  void Detach() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::mutex image_mutex_;
  std::shared_ptr<const DisplayImage> image_;  // guarded by image_mutex_
};

}  // namespace lumora
