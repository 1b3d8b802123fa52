#pragma once
// Screen capture 32804: saves the frame the movie (data play) or the camera (camera capture)
// delivers as a numbered BMP file. Two counters, one per source, start at 0 with every run and
// advance on every attempt, so a failed capture leaves a gap in the numbers. The sources write
// the file and report their own failures; on success the status line names the file, with
// its full path as the line's tip.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>

#include "view/view_core.h"
#include "view/view_seams.h"

namespace lumora {

// Where the capture files go: the program's folder when this user can create files in it and
// it is not an installed system folder (/usr, /opt), as for a copy unpacked by hand; else
// "Lumora2" in the user's pictures folder as the desktop names it, created when missing. Ends
// with a separator.
std::filesystem::path CaptureFolder(const std::string& program_directory);

// "DataPlay Capture%04u.bmp" and "CapCam Capture%04u.bmp".
std::string DataPlayCaptureName(std::uint32_t number);
std::string CameraCaptureName(std::uint32_t number);

class ScreenCapture final : public ScreenCapturePort {
 public:
  explicit ScreenCapture(const ViewParts& parts)
      : context_(parts.context), sources_(parts.sources), status_(parts.ports.status) {}

  bool Capture() override;

  std::uint32_t data_play_capture_count() const { return data_play_capture_count_; }
  std::uint32_t camera_capture_count() const { return camera_capture_count_; }

 private:
  RunContext& context_;
  MediaSources sources_;
  StatusPanes& status_;
  std::uint32_t data_play_capture_count_ = 0;
  std::uint32_t camera_capture_count_ = 0;
};

}  // namespace lumora
