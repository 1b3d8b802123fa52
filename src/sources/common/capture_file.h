#pragma once
// The BMP capture file written by the movie and camera sources. Both forms start with the
// 14-byte file header whose pixel offset is 54:
//   grabber form:  header + the format's 40-byte info header + n pixel bytes; size field n + 54
//   renderer form: header + a packed bitmap of n bytes (its own info header and pixels);
//                  size field n + 14

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "sources/common/bitmap_info_header.h"

namespace lumora {

std::vector<std::uint8_t> BuildGrabberCaptureFile(const BitmapInfoHeader& format,
                                                  std::span<const std::uint8_t> sample);
std::vector<std::uint8_t> BuildRendererCaptureFile(std::span<const std::uint8_t> packed_bitmap);

// Creates `path` anew (replacing an existing file) and writes `contents` (WriteFileAtomically).
// Returns false when the file cannot be created, written or closed (a full disk); errno then
// holds the system's reason and no partial file is left under the name.
bool WriteCaptureFile(const std::filesystem::path& path, std::span<const std::uint8_t> contents);

}  // namespace lumora
