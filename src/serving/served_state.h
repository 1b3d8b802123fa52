#pragma once
// What the view shows, shared by the pieces that change it and the widget that draws it
// (the member table, less what belongs to one piece alone: the sources, the list's timer, the
// children, the dialogs).
//
// Threads: in a serving turn only (serving_turn.h). Writers: the mode controller and its commands,
// the playback engine and the stand-by service, each by its own rules; the display only reads.

#include <cstdint>
#include <memory>
#include <string>

#include "sources/common/frame_bitmap.h"
#include "sources/pictures/image_list_file.h"

namespace lumora {

struct ServedState {
  // The bottom strip: the movie or list path, the camera name, or a prompt; also the path that
  // Play and Edit use. `source_suffix` (" [picture name]") is drawn after it.
  std::string source_text;
  std::string source_suffix;
  bool strip_hot = false;      // the pointer is over the strip and a click opens a movie
  bool strip_pressed = false;  // the left button went down while strip_hot
  bool movie_open = false;     // a movie is opened and shown
  bool paused = false;
  bool camera_connected = false;
  bool list_shown = false;  // an image list picture is shown and the slider placed
  // The last stand-by start or picture failed: no layout, and no signal is served (each is
  // answered 0). A successful start and the entry into a mode clear it.
  bool source_failed = false;
  // The image list picture on show (playback replaces it; painting reads it), and its index in
  // the list: a picture that could not be read leaves both as they were.
  std::shared_ptr<const FrameBitmap> frame_bitmap;
  std::int32_t frame_index = -1;
  // The image list or folder being shown: filled by Play (data play) or the stand-by start,
  // freed by StopListPlayback. `list_index` names the next picture to show while playing and the
  // picture on screen while paused (always so in stand-by); `list.count` means past the end.
  BmpList list;
  std::int32_t list_index = 0;
};

// The capture settings stand-by applies after each served signal; copied from
// the application's settings by StartView and back by the capture mode dialog.
struct CaptureSettings {
  std::int32_t frame_step = 1;    // 1 to 1000
  std::int32_t capture_mode = 0;  // 0 step, 1 seek, 2 capture only
  std::int32_t cap_mode_fix = 0;
};

}  // namespace lumora
