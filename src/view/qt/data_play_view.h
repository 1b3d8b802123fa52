#pragma once
// CDataPlayView, control 300: an empty, disabled child of the view that holds the
// movie's video window in stand-by, so the video keeps its fitted place and ignores the mouse;
// and the DataPlayWindowPort that creates, moves and destroys it. Main thread only.

#include <QPointer>
#include <QWidget>

#include "view/qt/video_window.h"
#include "view/view_ports.h"

namespace lumora {

class CDataPlayView final : public QWidget {
 public:
  static constexpr int kControlId = 300;

  explicit CDataPlayView(QWidget* parent);
  VideoWindow* video_window_port() { return video_window_; }

 protected:
  // Draws nothing: everything visible in it is the movie's video window.
  void paintEvent(QPaintEvent* event) override;

 private:
  VideoWindow* video_window_;  // a child
};

class DataPlayWindowHolder final : public DataPlayWindowPort {
 public:
  explicit DataPlayWindowHolder(QWidget& parent) : parent_(parent) {}
  ~DataPlayWindowHolder() override { Destroy(); }

  bool Create() override;
  bool exists() const override { return !window_.isNull(); }
  void Destroy() override;
  void Place(const VideoRect& rect) override;
  VideoWindowPort* video_window() override;

  CDataPlayView* widget() const { return window_.data(); }

 private:
  QWidget& parent_;
  QPointer<CDataPlayView> window_;
};

}  // namespace lumora
