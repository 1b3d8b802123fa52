#pragma once
// The ports of the serving layer: what stand-by and the sources it serves need from the world
// around them (the board, the status panes, the slider, the windows a source shows in, boxes
// and the close request). The window implements them; tests plug in fakes that record what a
// user or the board would have seen.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/message_port.h"
#include "sources/common/fit_rect.h"
#include "sources/common/video_window_port.h"

namespace lumora {

class CameraVideoSurface;

// Status bar panes of the main frame, addressed 0 to 3.
namespace status_pane {
inline constexpr int kMessage = 0;   // the platform's message line
inline constexpr int kMode = 1;      // mode name
inline constexpr int kPicture = 2;   // picture size or frame counter
inline constexpr int kPosition = 3;  // movie position
}  // namespace status_pane

class StatusPanes {
 public:
  virtual ~StatusPanes() = default;
  // Sets the pane's text; it is painted with the window's next paint.
  virtual void SetStatusText(int pane, const std::string& text) = 0;
  // The same, with a longer form that shows while the pointer rests on the pane (a file name
  // and its full path). Panes without tips show the text alone.
  virtual void SetStatusTextWithTip(int pane, const std::string& text, const std::string& tip) {
    static_cast<void>(tip);
    SetStatusText(pane, text);
  }
};

// The view's own window.
class ViewSurface {
 public:
  virtual ~ViewSurface() = default;
  virtual ClientArea client_area() const = 0;
  // Invalidate the whole client area, erase it and repaint at once; while a task signal is
  // served, only invalidate (nothing is painted before its answer).
  virtual void Redraw() = 0;
  // Repaint later without erasing (the picture and the text).
  virtual void Invalidate() = 0;
};

// A close request to the main window: the normal close path runs later, on the event loop.
class CloseRequestPort {
 public:
  virtual ~CloseRequestPort() = default;
  virtual void PostCloseRequest() = 0;
};

// The position slider, control 200. A creation destroys the previous slider first.
class SliderPort {
 public:
  virtual ~SliderPort() = default;
  // Range 0 .. stop_position / frames_per_step; its own 10 ms position timer runs.
  virtual bool CreateForMovie(const VideoRect& rect, std::int64_t stop_position,
                              std::int32_t frames_per_step) = 0;
  // Range 0 .. highest_index; no timer.
  virtual bool CreateForList(const VideoRect& rect, std::int32_t highest_index) = 0;
  virtual bool exists() const = 0;
  virtual void Destroy() = 0;
  // Moves it and marks it for the next paint; nothing when there is no slider.
  virtual void Place(const VideoRect& rect) = 0;
  virtual std::int32_t position() const = 0;
  virtual void SetPosition(std::int32_t position) = 0;
  virtual std::int32_t frames_per_step() const = 0;
  // While set, the position timer leaves the thumb alone.
  virtual void SetDragging(bool dragging) = 0;
};

// The data play window, control 300: an empty, disabled child that holds the movie's
// video window in stand-by.
class DataPlayWindowPort {
 public:
  virtual ~DataPlayWindowPort() = default;
  // A visible child with an empty rectangle, then disabled.
  virtual bool Create() = 0;
  virtual bool exists() const = 0;
  virtual void Destroy() = 0;
  virtual void Place(const VideoRect& rect) = 0;
  // The movie's video window inside it; null while the window does not exist.
  virtual VideoWindowPort* video_window() = 0;
};

// The video windows the sources show their pictures in, children of the view.
class VideoWindows {
 public:
  virtual ~VideoWindows() = default;
  virtual VideoWindowPort& movie_window() = 0;
  virtual CameraVideoSurface& camera_window() = 0;
  // The camera source does not hide its window when released; the view does.
  virtual void HideCameraWindow() = 0;
};

// The board session as the window and stand-by use it.
class BoardLink {
 public:
  virtual ~BoardLink() = default;
  // Opens the board if needed and starts the listener posting to the window.
  virtual void Begin() = 0;
  // The window goes away: withdraws the source type and stops the listener.
  virtual void End() = 0;
  virtual void StopListener() = 0;
  // Starts a listener when none runs (the board opened if needed); a running one is kept.
  virtual void EnsureListener() = 0;

  // Serving a task signal: the board library's calls on the session's device (the pictures
  // themselves go through the BoardImageWriter).
  // The remote commands after a picture of a list or folder was written; 0 or -1.
  virtual std::int32_t NotifyImageWritten(std::int32_t image_id) = 0;
  // Element `element` of image `image_id`; 0 or less when it has none.
  virtual std::int32_t GetElementImgID(std::int32_t image_id, std::int32_t element) = 0;
  virtual void ClearIPError() = 0;
  virtual std::int32_t GetIPLastError() = 0;
  // The answer to task `task_id`, with one error word.
  virtual void SignalRespons(std::int32_t task_id, std::int32_t status, std::int32_t error) = 0;
  // The listener reported that its wait failed: ask, reopen and listen again, or close.
  virtual void Reconnect() = 0;
};

// The window's thread, for the work only it can do (a box, a dialog, a window's timer) when
// the serve needs it: Run returns once `work` has run there, the serve waiting meanwhile.
class WindowThread {
 public:
  virtual ~WindowThread() = default;
  virtual void Run(const std::function<void()>& work) = 0;
};

// The ports stand-by uses, as the composition root hands them over.
struct ServingPorts {
  StatusPanes& status;
  ViewSurface& surface;
  CloseRequestPort& close;
  MessagePort& messages;
  SliderPort& slider;
  DataPlayWindowPort& data_play_window;
  VideoWindows& video_windows;
  BoardLink& board;
  WindowThread& window_thread;
};

}  // namespace lumora
