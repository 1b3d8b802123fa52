#pragma once
// The boards and images the emulator holds, as given on its command line.
//
// Images: "ID:WxH:KIND[:ELEMENTS]" separated by commas. ID 1..699, KIND 0 (plain mono),
// 1 (luminance with a UV plane) or 4 (colour: R in the image, G and B planes), ELEMENTS 0..3.
// Derived ids: element e of image ID is ID + 100 * e (same size and kind); the first plane (UV or
// G) of any image I is I + 1000, the B plane I + 2000.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol.h"

namespace kt410sim {

inline constexpr const char* kDefaultImages = "1:640x480:1,2:640x480:4,3:2048x2048:0,4:320x240:0:3";

// Boards: "0,2" -> {0, 2}; 1..16 distinct numbers 0..255.
std::optional<std::vector<std::int32_t>> ParseBoards(const std::string& text);

// The full image table with offsets into one board memory of `total_size` bytes.
std::optional<std::vector<ImageEntry>> ParseImages(const std::string& text,
                                                   std::int64_t* total_size);

}  // namespace kt410sim
