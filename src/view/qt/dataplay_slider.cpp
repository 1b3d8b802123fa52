#include "view/qt/dataplay_slider.h"

#include <QKeyEvent>
#include <QTimerEvent>

#include <algorithm>
#include <cstdint>

namespace lumora {

CDataplaySlider::CDataplaySlider(QWidget* parent, SliderModel model,
                                 std::function<MoviePosition()> movie, StatusPanes& status)
    : QSlider(Qt::Horizontal, parent), model_(model), movie_(std::move(movie)), status_(status) {
  setObjectName(QString::number(kControlId));
  // Its own background: the view does not paint under its children, so a moved thumb would
  // leave its old picture behind.
  setAutoFillBackground(true);
  // The platform's trackbar pages by a fifth of its range (at least 1), whatever the range.
  connect(this, &QSlider::rangeChanged, this,
          [this](int minimum, int maximum) { setPageStep(TrackbarPageSize(minimum, maximum)); });
  setRange(0, model_.maximum());
  setPageStep(TrackbarPageSize(minimum(), maximum()));
  connect(this, &QSlider::valueChanged, this, [this] {
    if (!setting_quietly_ && on_user_move_)
      on_user_move_();
  });
  // The released-capture notification: the user let go of the thumb.
  connect(this, &QSlider::sliderReleased, this, [this] {
    model_.OnReleasedCapture();
    if (on_user_move_)
      on_user_move_();
  });
  if (model_.has_position_timer())
    position_timer_.start(SliderModel::kTimerPeriodMs, this);
}

CDataplaySlider::~CDataplaySlider() {
  position_timer_.stop();
}

void CDataplaySlider::SetPositionQuietly(int position) {
  setting_quietly_ = true;
  setValue(position);
  setting_quietly_ = false;
}

void CDataplaySlider::UpdateWithBackground() {
  // Through the view: it paints the band under the slider, which the slider's style leaves
  // unpainted, so the thumb's old place is cleared too. Never at once: a list picture's
  // position is set while a task signal is served.
  if (QWidget* view = parentWidget())
    view->update(geometry());
  else
    update();
}

int CDataplaySlider::TrackbarPageSize(int minimum, int maximum) {
  return std::max(1, static_cast<int>((std::int64_t{maximum} - minimum) / 5));
}

void CDataplaySlider::keyPressEvent(QKeyEvent* event) {
  // The trackbar's keys: Up and Page Up move toward the start, Down and Page Down toward the
  // end (Qt's slider has them the other way round). The rest are Qt's and the trackbar's alike.
  switch (event->key()) {
    case Qt::Key_Up:
      triggerAction(SliderSingleStepSub);
      break;
    case Qt::Key_Down:
      triggerAction(SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      triggerAction(SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      triggerAction(SliderPageStepAdd);
      break;
    default:
      QSlider::keyPressEvent(event);
      return;
  }
  event->accept();
}

void CDataplaySlider::timerEvent(QTimerEvent* event) {
  if (event->timerId() != position_timer_.timerId()) {
    QSlider::timerEvent(event);
    return;
  }
  const std::optional<SliderModel::Tick> tick = model_.OnTimer(movie_());
  if (!tick)
    return;
  if (tick->thumb && !isSliderDown()) {  // the thumb under the pointer stays there
    SetPositionQuietly(*tick->thumb);
    UpdateWithBackground();
  }
  status_.SetStatusText(status_pane::kPosition, tick->position_text);
}

bool SliderHolder::Create(const VideoRect& rect, SliderModel model) {
  Destroy();
  auto* slider = new CDataplaySlider(&parent_, model, movie_, status_);
  slider_ = slider;
  slider->set_on_user_move(on_user_move_);
  slider->setGeometry(rect.left, rect.top, rect.width(), rect.height());
  slider->show();
  return true;
}

bool SliderHolder::CreateForMovie(const VideoRect& rect, std::int64_t stop_position,
                                  std::int32_t frames_per_step) {
  return Create(rect, SliderModel::ForMovie(stop_position, frames_per_step));
}

bool SliderHolder::CreateForList(const VideoRect& rect, std::int32_t highest_index) {
  return Create(rect, SliderModel::ForList(highest_index));
}

void SliderHolder::Destroy() {
  delete slider_.data();
}

void SliderHolder::Place(const VideoRect& rect) {
  CDataplaySlider* slider = slider_.data();
  if (slider == nullptr)
    return;
  slider->setGeometry(rect.left, rect.top, rect.width(), rect.height());
  slider->update();
}

std::int32_t SliderHolder::position() const {
  const CDataplaySlider* slider = slider_.data();
  return slider == nullptr ? 0 : slider->value();
}

void SliderHolder::SetPosition(std::int32_t position) {
  CDataplaySlider* slider = slider_.data();
  if (slider == nullptr)
    return;
  slider->SetPositionQuietly(position);
  slider->UpdateWithBackground();
}

std::int32_t SliderHolder::frames_per_step() const {
  CDataplaySlider* slider = slider_.data();
  return slider == nullptr ? 1 : slider->model().frames_per_step();
}

void SliderHolder::SetDragging(bool dragging) {
  if (CDataplaySlider* slider = slider_.data())
    slider->model().set_dragging(dragging);
}

}  // namespace lumora
