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

// Creates `path` anew (replacing an existing file) and writes `contents` in one go.
// Returns false when the file cannot be created; errno then holds the system's reason.
// Only the creation is checked: a write that stops short (a full disk, say) leaves a short file
// and still returns true.
bool WriteCaptureFile(const std::filesystem::path& path, std::span<const std::uint8_t> contents);

}  // namespace lumora
