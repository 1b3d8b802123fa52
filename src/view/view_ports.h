#pragma once
// The view's ports: everything the view's logic needs from the windows around it, the serving
// layer's ports and the view's own (the camera list, the file dialog). The Qt widgets of
// view/qt and the main frame implement them; tests plug in fakes that record what a user would
// have seen and answer what a user would have chosen. Called in a serving turn: during a serve
// on the serving core's thread, where the window's forms keep what is set for the window's
// thread to show, and lend it what only it can do (WindowThread).

#include <optional>
#include <string>
#include <vector>

#include "serving/serving_ports.h"

namespace lumora {

// The camera list, control 201: a drop-down list that is not editable. Every operation but
// Create does nothing while the list does not exist.
class CameraListPort {
 public:
  virtual ~CameraListPort() = default;
  virtual bool Create(const VideoRect& rect) = 0;
  virtual bool exists() const = 0;
  virtual void Destroy() = 0;
  // Empties the list and adds `names` in order.
  virtual void SetEntries(const std::vector<std::string>& names) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void Place(const VideoRect& rect) = 0;
  // Selects the first entry; none when the list is empty.
  virtual void SelectFirst() = 0;
  // -1 when nothing is selected.
  virtual int selected_index() const = 0;
  virtual std::string selected_text() const = 0;
};

struct OpenFileRequest {
  std::string filter;  // the string table's form: "description|patterns|..."
  std::string title;
  std::string start_directory;  // empty: the dialog's own choice
};

// The platform's open-file dialog: the file must exist, no read-only box.
class FileDialogPort {
 public:
  virtual ~FileDialogPort() = default;
  // The chosen path (UTF-8), or none when cancelled.
  virtual std::optional<std::string> AskOpenFile(const OpenFileRequest& request) = 0;
};

// Every port of the view, as the composition root hands them over. Each piece of the view takes
// the few it needs.
struct ViewPorts {
  StatusPanes& status;
  ViewSurface& surface;
  CloseRequestPort& close;
  MessagePort& messages;
  FileDialogPort& files;
  SliderPort& slider;
  CameraListPort& camera_list;
  DataPlayWindowPort& data_play_window;
  VideoWindows& video_windows;
  BoardLink& board;
  WindowThread& window_thread;

  ServingPorts serving() const {
    return {status,           surface,       close, messages,     slider,
            data_play_window, video_windows, board, window_thread};
  }
};

}  // namespace lumora
