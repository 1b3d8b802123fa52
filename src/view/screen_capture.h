#pragma once
// Screen capture 32804: saves the frame the movie (data play) or the camera (camera capture)
// delivers as a numbered BMP file, through the source's operation table (its capture name, its
// picture, its save). Two counters, one per source, start at 0 with every run and advance on
// every attempt, so a failed capture leaves a gap in the numbers. The sources write the file
// and report their own failures; on success the status line names the file, with its full path
// as the line's tip.
// In a serving turn on the window's thread.

#include <cstdint>
#include <filesystem>
#include <string>

#include "serving/served_camera.h"
#include "serving/served_movie.h"
#include "serving/served_source.h"
#include "view/view_seams.h"

namespace lumora {

// Where the capture files go: the program's folder when this user can create files in it and
// it is not an installed system folder (/usr, /opt), as for a copy unpacked by hand; else
// "Lumora2" in the user's pictures folder as the desktop names it, created when missing. Ends
// with a separator.
std::filesystem::path CaptureFolder(const std::string& program_directory);

class ScreenCapture final : public ScreenCapturePort {
 public:
  explicit ScreenCapture(const ServingParts& parts);

  bool Capture() override;

  std::uint32_t data_play_capture_count() const { return movie_.count; }
  std::uint32_t camera_capture_count() const { return camera_.count; }

 private:
  // A source's table and the number of its next capture.
  struct Captured {
    ServedSource& source;
    std::uint32_t count = 0;
  };
  // The mode's source; a list shown in data play has no captures.
  Captured& For(SourceKind mode);

  RunContext& context_;
  StatusPanes& status_;
  ServedMovie movie_table_;
  ServedCamera camera_table_;
  ServedNothing nothing_table_;
  Captured movie_{movie_table_};
  Captured camera_{camera_table_};
  Captured nothing_{nothing_table_};
};

}  // namespace lumora
