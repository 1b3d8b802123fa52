#pragma once
// The camera list, control 201: a drop-down list that is not editable, over the
// bottom 25 pixels of the view in camera capture mode. Main thread only.

#include <QComboBox>
#include <QPointer>

#include "view/view_ports.h"

namespace lumora {

class CameraListBox final : public CameraListPort {
 public:
  static constexpr int kControlId = 201;

  explicit CameraListBox(QWidget& parent) : parent_(parent) {}
  ~CameraListBox() override { Destroy(); }

  // The list's closed height is the 25-pixel band; the rectangle's 100 pixels are the height
  // its drop-down part may take below the view, which the toolkit decides for itself.
  bool Create(const VideoRect& rect) override;
  bool exists() const override { return !box_.isNull(); }
  void Destroy() override;
  void SetEntries(const std::vector<std::string>& names) override;
  void SetVisible(bool visible) override;
  void Place(const VideoRect& rect) override;
  void SelectFirst() override;
  int selected_index() const override;
  std::string selected_text() const override;

  QComboBox* widget() const { return box_.data(); }

 private:
  QWidget& parent_;
  QPointer<QComboBox> box_;
};

}  // namespace lumora
