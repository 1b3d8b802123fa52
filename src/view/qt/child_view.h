#pragma once
// CChildView: the main frame's client window. It owns the two media sources, the video windows
// and the Qt forms of the view's ports, and the view's logic with its seams (ViewAssembly, given
// the window's own seams unless the environment names others). It forwards every command and
// window event to the logic and paints what the display layout says; it decides nothing itself.
//
// Threads: the window's thread, but for ServeSignal, which the serving core calls on its own
// thread during the signal's turn (serving_turn.h). What a signal changes on screen (the panes,
// the thumb, the picture) is kept during the serve and shown by the window's thread after it,
// without the turn (through `viewer_` and `next_picture_`): the core serves on meanwhile; the
// paint takes what it draws under a short hold of the turn and draws after it.

#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/message_port.h"
#include "core/run_context.h"
#include "serving/serving_core.h"
#include "sources/camera/ds_function_cam.h"
#include "sources/common/board_image_writer.h"
#include "sources/movie/ds_function.h"
#include "view/display_pacer.h"
#include "view/held_display.h"
#include "view/qt/background_stretch.h"
#include "view/qt/camera_list_box.h"
#include "view/qt/camera_video_window.h"
#include "view/qt/data_play_view.h"
#include "view/qt/dataplay_slider.h"
#include "view/qt/frame_image.h"
#include "view/qt/qt_file_dialog.h"
#include "view/qt/serving_application.h"
#include "view/qt/video_window.h"
#include "view/qt/window_thread.h"
#include "view/view_assembly.h"

namespace lumora {

// What the view gets from the frame and the application.
struct ChildViewEnvironment {
  StatusPanes& status;
  CloseRequestPort& close;
  MessagePort& messages;
  BoardLink& board;
  BoardImageWriter* board_writer = nullptr;  // the movie's board writes; null: none
  FileDialogPort* files = nullptr;           // null: the toolkit's open-file dialog
  CameraEnumerator cameras = ListSystemCameras;
  // Serves the board's signals through this view while it exists; null: none are served.
  ServingCore* core = nullptr;
  // The playback commands, the stand-by service and the screen capture; an empty maker stands
  // for the window's own.
  ViewSeamMakers seams{};
  // The three dialogs, owned by the view's window `owner`; empty: none (their Null seams).
  std::function<ViewDialogs(QWidget* owner)> dialogs{};
};

class CChildView final : public QWidget,
                         public SignalServer,
                         private ViewSurface,
                         private VideoWindows {
 public:
  CChildView(RunContext& context, ChildViewEnvironment environment, QWidget* parent = nullptr);
  // The destruction: releases the sources, destroys the children, ends the board session.
  ~CChildView() override;

  ViewCore& core() { return assembly_->core(); }
  const ViewCore& core() const { return assembly_->core(); }
  ViewAssembly& assembly() { return *assembly_; }
  void StartView() { core().StartView(); }
  // False when the view does not handle `command`.
  bool OnCommand(CommandId command) { return core().OnCommand(command); }

  DSFunction& movie() { return movie_; }
  DSFunctionCam& camera() { return camera_; }
  SliderHolder& slider() { return slider_; }
  CameraListBox& camera_list() { return camera_list_; }
  DataPlayWindowHolder& data_play_window() { return data_play_window_; }
  const QFont& text_font() const { return font_; }

  // SignalServer: one task signal, answered; the window shows what it changed afterwards.
  void ServeSignal(const TaskSignalEvent& event) override;
  // How many times serves have asked the window's thread to show what they changed (tests
  // read it: at most about once a frame of the screen while signals come fast).
  std::uint64_t shows_asked() const { return shows_asked_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // ViewSurface
  ClientArea client_area() const override;
  void Redraw() override;
  void Invalidate() override;
  // VideoWindows
  VideoWindowPort& movie_window() override { return *movie_window_; }
  CameraVideoSurface& camera_window() override { return *camera_window_; }
  void HideCameraWindow() override { camera_window_->hide(); }

  // The environment's seam makers, with the window's own for those it leaves empty.
  static ViewSeamMakers SeamMakers(const ChildViewEnvironment& environment, QWidget* owner);
  MoviePosition CurrentMoviePosition() const;
  void UpdateCursor();
  // What a paint draws, taken during a turn.
  struct PaintInputs {
    DisplayInputs display;
    std::shared_ptr<const FrameBitmap> frame;
    const FrameBitmap* served_picture = nullptr;
    std::string text;
  };
  PaintInputs TakePaintInputs() const;
  // Window's thread, after a served signal: shows what it changed when the picture is due.
  void ShowServed();
  // Shows what the serves changed, now.
  void ShowServedNow();
  // Asks the pacer (`wait_before`: a stretch's or a show's); when the answer is later,
  // `next_picture_` is set for then.
  using PacerWait =
      DisplayPacer::Clock::duration (DisplayPacer::*)(DisplayPacer::Clock::time_point) const;
  bool DueNow(PacerWait wait_before);
  // One frame of the screen.
  DisplayPacer::Clock::duration FrameInterval() const;
  void PaintPicture(QPainter& painter, const PaintInputs& in);
  // The picture on show at `size`: stretched here when the size is new or a user's command
  // showed it, in the background when a served signal did.
  void FollowPicture(const PaintInputs& in, const QSize& size);
  // Takes the background's last stretch when it is of `frame` at `size`.
  void AdoptStretched(const std::shared_ptr<const FrameBitmap>& frame, const QSize& size);
  // The panes and the thumb held while signals were served, and the picture with them.
  void ShowHeld();
  // Whether a new picture may be stretched now; if not, `next_picture_` is set for when it may.
  bool PictureDue();
  void PaintText(QPainter& painter, const PaintInputs& in);

  RunContext& context_;
  ServingTurn* const turn_;  // the application's; null: nothing is served on another thread
  LendingWindowThread window_thread_{turn_};
  WindowThreadBoxes source_boxes_;  // the sources' boxes, from whichever thread uses them
  DSFunction movie_;
  DSFunctionCam camera_;
  // Destroyed before the sources they are attached to.
  std::unique_ptr<VideoWindow> movie_window_;
  std::unique_ptr<CameraVideoWindow> camera_window_;
  QtFileDialog qt_files_;
  // The panes and the thumb a served signal sets are shown with its picture, at the pacer's pace.
  HeldStatusPanes held_status_;
  SliderHolder slider_;
  HeldSlider held_slider_{slider_};
  ShowHeldBeforeBoxes held_boxes_;
  WindowThreadBoxes boxes_{held_boxes_, window_thread_};
  CameraListBox camera_list_;
  DataPlayWindowHolder data_play_window_;
  ViewPorts ports_;
  std::unique_ptr<ViewAssembly> assembly_;
  QFont font_;
  ServingCore* const core_thread_;  // serves through this view while it exists; may be null
  // A task signal is being served (on the core's thread, in its turn): nothing is painted from
  // there; ShowServed shows it afterwards.
  bool serving_signal_ = false;
  // A ShowServed is on its way or `next_picture_` is set for it: serves post no other.
  std::atomic<bool> served_to_show_{false};
  std::atomic<std::uint64_t> shows_asked_{0};
  // The stretched list picture of the last paint, reused while picture and size stay.
  std::shared_ptr<const FrameBitmap> stretched_from_;
  QImage stretched_;
  FrameScaler scaler_;
  // The picture the last served signal left on show (compared, never read through). Written
  // during a turn.
  const FrameBitmap* served_picture_ = nullptr;
  std::mutex pacer_mutex_;  // the pacer hears of serves on the core's thread
  // When a new picture may be stretched: at most once a frame of the screen, and only a small
  // share of this thread while signals come fast. A picture that waits comes with
  // `next_picture_`; the picture before it stays until then.
  DisplayPacer pacer_{std::chrono::milliseconds(16)};
  TurnFreeTimer next_picture_;
  // Receives the serves' asks to show what they changed, which hold no turn.
  TurnFreeObject viewer_;
  // Last: its worker ends before anything it posts to.
  BackgroundStretch background_{[this] {
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
  }};
};

}  // namespace lumora
