#pragma once
// An up-down control: two arrow buttons stacked, to step the number in the edit beside it.

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace lumora {

class UpDownControl final : public QWidget {
 public:
  explicit UpDownControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton** button : {&up_, &down_}) {
      *button = new QToolButton(this);
      (*button)->setAutoRepeat(true);
      (*button)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      layout->addWidget(*button);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
  }
  QToolButton* up() const { return up_; }
  QToolButton* down() const { return down_; }

 private:
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
};

}  // namespace lumora
