#pragma once
// Real cameras through V4L2: the capture devices under /dev, their formats and discrete frame
// sizes, setting a format, and memory-mapped streaming.

#include <filesystem>
#include <memory>

#include "sources/camera_device.h"

namespace lumora {

// Appends every video capture device that can stream, ordered by its device number
// (/dev/video0, /dev/video1, ...). A device that cannot be opened or queried is left out.
void AppendV4l2Cameras(CameraEntries& entries, const std::filesystem::path& device_folder = "/dev");

// Opens one device; nullptr with `error` set (errno) when it cannot.
std::unique_ptr<CameraDevice> OpenV4l2Camera(const std::filesystem::path& path, int& error);

}  // namespace lumora
