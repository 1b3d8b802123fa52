#pragma once
// The camera's video window: a child of the view that shows the camera source's newest frame,
// placed by the source (AttachVideoWindow, ResizeVideo). Main thread only; it looks for a new
// frame on a timer, so the capture thread never touches the widget.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_video_surface.h"
#include "sources/camera/ds_function_cam.h"

namespace lumora {

class CameraVideoWindow final : public QWidget, public CameraVideoSurface {
 public:
  // `owner` is the window the video sits in; `camera` must outlive this window.
  CameraVideoWindow(QWidget* owner, DSFunctionCam& camera);
  ~CameraVideoWindow() override;

  std::int32_t OwnerClientWidth() const override;
  std::int32_t OwnerClientHeight() const override;
  bool ShowAt(const VideoRect& rect) override;
  bool MoveTo(const VideoRect& rect) override;

  // The sequence number of the frame on screen (0 before the first).
  std::uint64_t shown_sequence() const { return shown_sequence_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void TakeNewestFrame();

  DSFunctionCam& camera_;
  QTimer refresh_;
  SamplePreviewConverter converter_;
  std::vector<std::uint8_t> pixels_;
  QImage image_;
  std::uint64_t shown_sequence_ = 0;
};

}  // namespace lumora
