/*
 * Turns Qt's window events and the board's task signals into calls on the view's logic, and draws
 * what that logic leaves in its state. A user's command can repaint at once; a served signal runs
 * on the core's thread, holds its changes back and posts a request that leads, at the pacer's
 * pace, to an update. A paint copies its inputs under the turn, then draws fills, picture and text
 * without it. A served picture is stretched in the background and collected by a later paint. Both
 * threads use the pacer, so each use takes pacer_mutex_.
 */
#include "view/qt/child_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "serving/standby_server.h"
#include "view/playback_commands.h"
#include "view/qt/frame_image.h"
#include "view/qt/qt_list_timer.h"
#include "view/qt/serving_application.h"
#include "view/qt/view_font.h"
#include "view/screen_capture.h"

namespace lumora {
namespace {

QColor ToColor(const Rgb& rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

QRect ToQRect(const PixelRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

// The assembly is built on ports_, so ports_ comes before it. The slider's callbacks reach core(),
// which needs assembly_; here they are just stored, and no slider widget exists yet to call them.
CChildView::CChildView(RunContext& context, ChildViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      context_(context),
      turn_(ServingApplication::Turn()),
      source_boxes_(environment.messages, window_thread_),
      movie_(source_boxes_, environment.board_writer),
      camera_(source_boxes_, environment.cameras),
      movie_window_(std::make_unique<VideoWindow>(this)),
      camera_window_(std::make_unique<CameraVideoWindow>(this, camera_)),
      qt_files_(this),
      held_status_(environment.status),
      slider_(
          *this, [this] { return CurrentMoviePosition(); }, held_status_,
          [this] {
            held_slider_.DropKept();
            core().OnSliderMoved();
          }),
      held_boxes_(environment.messages, [this] { ShowHeld(); }),
      camera_list_(*this),
      data_play_window_(*this),
      ports_{held_status_,
             *this,
             environment.close,
             boxes_,
             environment.files != nullptr ? *environment.files : qt_files_,
             held_slider_,
             camera_list_,
             data_play_window_,
             *this,
             environment.board,
             window_thread_},
      assembly_(std::make_unique<ViewAssembly>(context, MediaSources{movie_, camera_}, ports_,
                                               SeamMakers(environment, this))),
      font_(ViewTextFont(context.identity().lang)),
      core_thread_(environment.core) {
  next_picture_.setSingleShot(true);
  // The timer serves both kinds of wait, a show's and a stretch's. After a stretch's wait, the
  // update in ShowHeld brings a new paint, and that paint asks for the stretch again.
  connect(&next_picture_, &QTimer::timeout, this, [this] { ShowServedNow(); });
  setObjectName(QStringLiteral("view"));
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers everything
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Attached last: ServeSignal may come on the core's thread from here on, and it uses the
  // assembly and the held ports.
  if (core_thread_ != nullptr)
    core_thread_->Attach(this);
}

ViewSeamMakers CChildView::SeamMakers(const ChildViewEnvironment& environment, QWidget* owner) {
  ViewSeamMakers makers = environment.seams;
  if (!makers.playback)
    makers.playback = [](const ViewShared& shared) {
      return std::make_unique<PlaybackCommands>(PlaybackPartsOf(shared),
                                                std::make_unique<QtListTimer>());
    };
  if (!makers.standby)
    makers.standby = [writer = environment.board_writer](const ServingParts& parts) {
      return std::make_unique<StandbyServer>(parts, writer);
    };
  if (!makers.capture)
    makers.capture = [](const ServingParts& parts) {
      return std::make_unique<ScreenCapture>(parts);
    };
  // Unlike the other three, an empty dialogs maker gets no default. A given one is wrapped,
  // because the assembly's maker takes no owner.
  if (environment.dialogs)
    makers.dialogs = [make = environment.dialogs, owner] { return make(owner); };
  return makers;
}

CChildView::~CChildView() {
  // Detached before the teardown below, since a serve works on the logic and the ports that it
  // takes apart.
  if (core_thread_ != nullptr)
    core_thread_->Detach();
  core().Destroy();
  // Whatever the mode, no source keeps a window that is about to go.
  movie_.Release();
  camera_.Release();
  // The slider's and the stand-by window's holders call Destroy again in their own destructors;
  // their pointers are null by then, so that does nothing.
  slider_.Destroy();
  camera_list_.Destroy();
  data_play_window_.Destroy();
}

ClientArea CChildView::client_area() const {
  return {width(), height()};
}

void CChildView::Redraw() {
  // A user's command sees its window redrawn before anything slow follows; a served signal's
  // picture is shown by the window's thread after the answer (ShowServed).
  if (!serving_signal_)
    repaint();
}

// During a serve this runs on the core's thread, where a widget must not be touched. The update is
// not lost: ShowHeld makes it once the signal is answered.
void CChildView::Invalidate() {
  if (!serving_signal_)
    update();
}

void CChildView::ShowHeld() {
  held_status_.Show();
  held_slider_.Show();
  update();
}

bool CChildView::PictureDue() {
  return DueNow(&DisplayPacer::WaitBeforeStretch);
}

// Returns true on a zero wait. Otherwise it arms the timer and returns false, and the caller
// leaves the screen as it is.
bool CChildView::DueNow(PacerWait wait_before) {
  DisplayPacer::Clock::duration wait{};
  {
    const std::lock_guard lock(pacer_mutex_);
    pacer_.SetFrameInterval(FrameInterval());
    wait = (pacer_.*wait_before)(DisplayPacer::Clock::now());
  }
  if (wait == DisplayPacer::Clock::duration::zero())
    return true;
  // A running timer is left alone, so repeated asks cannot keep pushing the show back. The wait is
  // rounded up: 2.3 ms becomes 3, where 2 would fire before the pacer's time.
  if (!next_picture_.isActive())
    next_picture_.start(
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
  return false;
}

MoviePosition CChildView::CurrentMoviePosition() const {
  return {movie_.opened(), movie_.GetPosition(), movie_.stop_position()};
}

void CChildView::ServeSignal(const TaskSignalEvent& event) {
  serving_signal_ = true;
  held_status_.set_holding(true);
  held_slider_.set_holding(true);
  assembly_->standby().ServeTaskSignal(event);
  held_status_.set_holding(false);
  held_slider_.set_holding(false);
  serving_signal_ = false;
  // Kept as the mark of a served picture: FollowPicture compares it with the frame to draw. When a
  // user's command later puts up another frame, the two differ and that frame is stretched at
  // once.
  served_picture_ = core().state().frame_bitmap.get();
  {
    const std::lock_guard lock(pacer_mutex_);
    pacer_.SignalServed(DisplayPacer::Clock::now());
  }
  // Answered: what the signal changed on screen follows with its picture, once for however
  // many signals are served before the window's thread comes to it.
  if (!served_to_show_.exchange(true)) {
    ++shows_asked_;
    QMetaObject::invokeMethod(
        &viewer_, [this] { ShowServed(); }, Qt::QueuedConnection);
  }
}

void CChildView::ShowServed() {
  // Not due: `next_picture_` shows it, and until then the serves post nothing more, so a fast
  // board costs the window's thread one show a frame of the screen, not one a signal.
  if (DueNow(&DisplayPacer::WaitBeforeShow))
    ShowServedNow();
}

void CChildView::ShowServedNow() {
  {
    const std::lock_guard lock(pacer_mutex_);
    pacer_.Shown(DisplayPacer::Clock::now());
  }
  // Cleared before what was kept is taken: a serve that keeps more after the take asks again.
  served_to_show_ = false;
  ShowHeld();
}

DisplayPacer::Clock::duration CChildView::FrameInterval() const {
  // A missing screen or a rate below 1 counts as 60 Hz, which also avoids dividing by zero. 60 Hz
  // gives 16666 microseconds, 144 Hz gives 6944.
  const qreal rate = screen() != nullptr ? screen()->refreshRate() : 0;
  return std::chrono::microseconds(static_cast<qint64>(1e6 / (rate >= 1 ? rate : 60)));
}

void CChildView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core().OnResized();
}

void CChildView::UpdateCursor() {
  if (core().WantsHandCursor())
    setCursor(Qt::PointingHandCursor);  // cursor 130, the pointing hand
  else
    unsetCursor();
}

void CChildView::mouseMoveEvent(QMouseEvent* event) {
  // The logic gets the height alone, with the fraction cut off: 41.8 becomes 41. The cursor is
  // chosen afterwards, from the state this call leaves.
  core().OnMouseMove(static_cast<std::int32_t>(event->position().y()));
  UpdateCursor();
  QWidget::mouseMoveEvent(event);
}

void CChildView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    core().OnLeftButtonDown();
  QWidget::mousePressEvent(event);
}

void CChildView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    core().OnLeftButtonUp();
    UpdateCursor();
  }
  QWidget::mouseReleaseEvent(event);
}

// The hold ends on return, so everything is copied out. The shared pointer keeps the frame alive
// if a serve replaces it during the drawing, and served_picture_ is read under the same hold so
// that it matches the frame.
CChildView::PaintInputs CChildView::TakePaintInputs() const {
  const ServingTurn::WindowHold hold(turn_);
  const ServedState& state = core().state();
  PaintInputs in{core().display_inputs(), state.frame_bitmap, served_picture_, {}};
  // The suffix is not drawn without a source text.
  if (!state.source_text.empty())
    in.text = state.source_text + state.source_suffix;
  return in;
}

void CChildView::paintEvent(QPaintEvent* /*event*/) {
  const PaintInputs in = TakePaintInputs();
  QPainter painter(this);
  // Qt clears nothing behind an opaque-paint widget, so these fills come first; the picture and
  // then the text go over them.
  for (const Fill& fill : EraseFills(in.display))
    painter.fillRect(ToQRect(fill.rect), ToColor(fill.colour));
  PaintPicture(painter, in);
  PaintText(painter, in);
}

void CChildView::PaintPicture(QPainter& painter, const PaintInputs& in) {
  const std::optional<PixelRect> target = PictureTarget(in.display);
  const std::shared_ptr<const FrameBitmap>& frame = in.frame;
  if (!target || !frame || target->width <= 0 || target->height <= 0)
    return;
  const QSize size(target->width, target->height);
  // Scaled once per picture and size, whatever the number of paints.
  AdoptStretched(frame, size);
  // Adopting comes first, so a stretch that has just finished is not asked for again. If the new
  // picture has to wait, stretched_ still holds the one before it, and that is drawn below.
  if (stretched_from_ != frame || stretched_.size() != size)
    FollowPicture(in, size);
  if (!stretched_.isNull())
    painter.drawImage(target->x, target->y, stretched_);
}

void CChildView::AdoptStretched(const std::shared_ptr<const FrameBitmap>& frame,
                                const QSize& size) {
  std::optional<BackgroundStretch::Stretched> done = background_.Take();
  if (!done)
    return;
  {
    const std::lock_guard lock(pacer_mutex_);
    // Reported even when the image is discarded below, because the stretch took its time either
    // way.
    pacer_.Stretched(done->start, done->cost);
  }
  if (done->frame != frame || done->image.size() != size) {
    background_.GiveBack(std::move(done->image));  // overtaken by a newer picture or size
    return;
  }
  background_.GiveBack(std::exchange(stretched_, std::move(done->image)));
  stretched_from_ = frame;
}

void CChildView::FollowPicture(const PaintInputs& in, const QSize& size) {
  const std::shared_ptr<const FrameBitmap>& frame = in.frame;
  // A new size (the window changed) is stretched at once: the old picture would not fit. So is
  // a picture a user's command put on show, which sees it before anything slow follows.
  if (stretched_.size() == size && frame.get() == in.served_picture) {
    // A pending stretch is tested first, so no timer is set while the worker is busy; its end
    // calls update(), and that paint comes back here. stretched_from_ stays unchanged on this
    // path, so the next paint still sees the picture as new.
    if (!background_.pending() && PictureDue())
      background_.Request(frame, size);
    return;
  }
  const DisplayPacer::Clock::time_point start = DisplayPacer::Clock::now();
  // The old image is handed over as the target, and Stretch writes over it if the size fits. It is
  // moved out, not copied: QImage shares its data, and a second holder would make bits() copy the
  // whole image first.
  scaler_.GiveTarget(std::exchange(stretched_, QImage()));
  scaler_.Stretch(*frame, size);
  stretched_ = scaler_.TakeImage();
  stretched_from_ = frame;
  // Locked after the stretch, so a serve reporting to the pacer does not wait for the scaling.
  const std::lock_guard lock(pacer_mutex_);
  pacer_.Stretched(start, DisplayPacer::Clock::now() - start);
}

void CChildView::PaintText(QPainter& painter, const PaintInputs& in) {
  if (in.text.empty())
    return;
  const QString text = QString::fromStdString(in.text);
  painter.setFont(font_);
  const QFontMetrics metrics(font_);
  const TextPlacement placement = PlaceText(in.display, metrics.horizontalAdvance(text));
  if (placement.strip) {
    const QRect strip = ToQRect(*placement.strip);
    painter.fillRect(strip, ToColor(placement.background));
    // Text wider than the strip is cut at its edges.
    painter.setClipRect(strip);
  }
  painter.setPen(ToColor(placement.colour));
  // drawText takes the baseline, while the placement gives the top: top 100 with an ascent of 12
  // draws at 112.
  painter.drawText(placement.left, placement.top + metrics.ascent(), text);
  painter.setClipping(false);
}

}  // namespace lumora
