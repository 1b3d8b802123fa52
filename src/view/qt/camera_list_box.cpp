/*
 * Wraps a combo box that may not exist: a guarded pointer tracks it, and calls without a box do
 * nothing or report no selection.
 */
#include "view/qt/camera_list_box.h"

#include <algorithm>

#include "view/display_layout.h"

namespace lumora {

bool CameraListBox::Create(const VideoRect& rect) {
  Destroy();
  auto* box = new QComboBox(&parent_);
  box->setObjectName(QString::number(kControlId));
  box->setEditable(false);
  // Set before Place, which reaches the box only through this pointer.
  box_ = box;
  Place(rect);
  box->show();
  return true;
}

void CameraListBox::Destroy() {
  // Deleting the box also clears the guarded pointer, so a second call deletes null, which is
  // harmless.
  delete box_.data();
}

void CameraListBox::SetEntries(const std::vector<std::string>& names) {
  QComboBox* box = box_.data();
  if (box == nullptr)
    return;
  box->clear();
  for (const std::string& name : names)
    box->addItem(QString::fromStdString(name));
  // The combo box selects the first entry added to an empty list; this undoes it, so nothing is
  // selected until SelectFirst or the user chooses.
  box->setCurrentIndex(-1);
}

void CameraListBox::SetVisible(bool visible) {
  if (QComboBox* box = box_.data())
    box->setVisible(visible);
}

void CameraListBox::Place(const VideoRect& rect) {
  QComboBox* box = box_.data();
  if (box == nullptr)
    return;
  // A rectangle taller than the list height is cut to it, measured from the top.
  box->setGeometry(rect.left, rect.top, rect.width(),
                   std::min(rect.height(), layout::kCameraListHeight));
  box->update();
}

void CameraListBox::SelectFirst() {
  QComboBox* box = box_.data();
  if (box != nullptr && box->count() > 0)
    box->setCurrentIndex(0);
}

int CameraListBox::selected_index() const {
  const QComboBox* box = box_.data();
  return box == nullptr ? -1 : box->currentIndex();
}

std::string CameraListBox::selected_text() const {
  const QComboBox* box = box_.data();
  return box == nullptr ? std::string() : box->currentText().toStdString();
}

}  // namespace lumora
