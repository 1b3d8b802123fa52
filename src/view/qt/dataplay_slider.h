#pragma once
// CDataplaySlider, control 200: the position slider in the band above the text
// strip, and the SliderPort that creates, moves and destroys it for the view. For a movie it
// follows the movie's position by itself every 10 ms and writes status pane 3. Main thread only.

#include <QBasicTimer>
#include <QPointer>
#include <QSlider>

#include <functional>
#include <optional>

#include "serving/slider_model.h"
#include "view/view_ports.h"

namespace lumora {

class CDataplaySlider final : public QSlider {
 public:
  static constexpr int kControlId = 200;

  // `movie` answers the parent view's movie position; `status` gets pane 3.
  CDataplaySlider(QWidget* parent, SliderModel model, std::function<MoviePosition()> movie,
                  StatusPanes& status);
  ~CDataplaySlider() override;

  // The page size of the platform's trackbar: a fifth of the range, at least 1.
  static int TrackbarPageSize(int minimum, int maximum);

  SliderModel& model() { return model_; }
  // A position set by the view or the timer (not a user's move).
  // Marks it for the next paint, with the view's band beneath it.
  void UpdateWithBackground();
  void SetPositionQuietly(int position);
  // Called for every move by the user (keyboard, click, drag, release).
  void set_on_user_move(std::function<void()> on_user_move) {
    on_user_move_ = std::move(on_user_move);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  SliderModel model_;
  std::function<MoviePosition()> movie_;
  StatusPanes& status_;
  std::function<void()> on_user_move_;
  QBasicTimer position_timer_;  // timer 10
  bool setting_quietly_ = false;
};

// The SliderPort on CDataplaySlider widgets, children of `parent`.
class SliderHolder final : public SliderPort {
 public:
  SliderHolder(QWidget& parent, std::function<MoviePosition()> movie, StatusPanes& status,
               std::function<void()> on_user_move)
      : parent_(parent),
        movie_(std::move(movie)),
        status_(status),
        on_user_move_(std::move(on_user_move)) {}
  ~SliderHolder() override { Destroy(); }

  bool CreateForMovie(const VideoRect& rect, std::int64_t stop_position,
                      std::int32_t frames_per_step) override;
  bool CreateForList(const VideoRect& rect, std::int32_t highest_index) override;
  bool exists() const override { return !slider_.isNull(); }
  void Destroy() override;
  void Place(const VideoRect& rect) override;
  std::int32_t position() const override;
  void SetPosition(std::int32_t position) override;
  std::int32_t frames_per_step() const override;
  void SetDragging(bool dragging) override;

  CDataplaySlider* widget() const { return slider_.data(); }

 private:
  bool Create(const VideoRect& rect, SliderModel model);

  QWidget& parent_;
  std::function<MoviePosition()> movie_;
  StatusPanes& status_;
  std::function<void()> on_user_move_;
  QPointer<CDataplaySlider> slider_;
};

}  // namespace lumora
