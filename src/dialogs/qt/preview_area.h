#pragma once
// The editor's preview: one picture stretched over the whole area, proportions not kept.

#include <QImage>
#include <QWidget>

namespace lumora {

class PreviewArea final : public QWidget {
 public:
  explicit PreviewArea(QWidget* parent) : QWidget(parent) {}
  void Show(QImage picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace lumora
