#pragma once
// Small Windows bitmap files for the tests, written byte by byte so that a test does not lean on
// the reader it checks: one grey, a grey a row, 24 or 8 bits per pixel.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace lumora::testing {

// A `width` x `height` bitmap at 24 or 8 bits per pixel (8 bits: a grey colour table, so an
// index is its grey); `grey_of_row(y)` gives the grey of row y, counted from the top.
inline void WriteGreyRowsBitmap(const std::filesystem::path& path, int width, int height, int bits,
                                const std::function<std::uint8_t(int)>& grey_of_row) {
  const auto bytes_per_pixel = static_cast<std::uint32_t>(bits) / 8;
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  const std::uint32_t stride = (w * bytes_per_pixel + 3) / 4 * 4;
  const std::uint32_t colours = bits == 8 ? 256 : 0;
  const std::uint32_t offset = 54 + 4 * colours;
  std::vector<std::uint8_t> file(offset + stride * h, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  file[26] = 1;
  file[28] = static_cast<std::uint8_t>(bits);
  put32(34, stride * h);
  put32(46, colours);
  for (std::uint32_t i = 0; i < colours; ++i)
    for (std::uint32_t c = 0; c < 3; ++c)
      file[54 + 4 * i + c] = static_cast<std::uint8_t>(i);
  for (std::uint32_t row = 0; row < h; ++row) {  // stored bottom row first
    const std::uint8_t grey = grey_of_row(static_cast<int>(h - 1 - row));
    const auto first = file.begin() + static_cast<std::ptrdiff_t>(offset + row * stride);
    std::fill_n(first, w * bytes_per_pixel, grey);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// A `width` x `height` 24-bit bitmap of one grey.
inline void WriteGreyBitmap(const std::filesystem::path& path, int width, int height,
                            std::uint8_t grey) {
  WriteGreyRowsBitmap(path, width, height, 24, [grey](int) { return grey; });
}

}  // namespace lumora::testing
