/*
 * Puts together BMP and GIF files field by field in memory through a small little-endian byte
 * writer. BuildBmp stores the layout's values as given and works out the sizes and offsets itself,
 * so a test can also make odd or contradictory files. BuildGif takes palette indices and does its
 * own simple LZW coding. Both return the bytes of the file, which WriteFile can put on disk.
 */
#pragma once
// Small picture files built in the tests: bitmap files of every variant the reader takes, and
// GIF files (Qt has no GIF writer).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumora::testing {

struct Bytes {
  std::vector<std::uint8_t> data;
  // Keeps the low 8 bits only. U16 and U32 rely on that when they pass on the whole value, low
  // part first: U32(2835) adds 13 0B 00 00 in hex.
  Bytes& U8(std::uint32_t v) {
    data.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes& Raw(const std::vector<std::uint8_t>& v) {
    data.insert(data.end(), v.begin(), v.end());
    return *this;
  }
};

struct BmpLayout {
  std::uint32_t header_size = 40;  // 12 (core), 40, 56, 108, 124
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t colors_used = 0;
  std::vector<std::uint8_t> palette;  // raw bytes (4 per entry, 3 for the core header)
  std::vector<std::uint32_t> masks;   // after a 40-byte header, or inside a larger one
  std::vector<std::uint8_t> pixels;   // raw pixel data as stored in the file
};

inline std::vector<std::uint8_t> BuildBmp(const BmpLayout& s) {
  Bytes info;
  if (s.header_size == 12) {
    // The core header has 16-bit sizes and no room for compression, colour count or masks, so
    // those fields of the layout are not written.
    info.U32(12).U16(static_cast<std::uint32_t>(s.width)).U16(static_cast<std::uint32_t>(s.height));
    info.U16(1).U16(s.bits);
  } else {
    info.U32(s.header_size).U32(static_cast<std::uint32_t>(s.width));
    info.U32(static_cast<std::uint32_t>(s.height)).U16(1).U16(s.bits).U32(s.compression);
    info.U32(static_cast<std::uint32_t>(s.pixels.size())).U32(2835).U32(2835);
    info.U32(s.colors_used).U32(0);
    std::size_t in_header = 0;
    for (std::uint32_t m : s.masks) {
      // With a 56-byte header the limit grows through 40, 44, 48 and 52, so four masks fit and a
      // fifth is left out; with 40 none goes in here, and they follow the header instead.
      if (s.header_size > 40 + 4 * in_header) {
        info.U32(m);
        ++in_header;
      }
    }
    info.data.resize(s.header_size, 0);
  }
  Bytes after;
  if (s.header_size == 40)
    for (std::uint32_t m : s.masks)
      after.U32(m);
  // For a 40-byte header with three masks and no palette this is 14 + 40 + 12 = 66.
  const std::size_t offset = 14 + info.data.size() + after.data.size() + s.palette.size();
  Bytes file;
  file.U8('B').U8('M').U32(static_cast<std::uint32_t>(offset + s.pixels.size())).U32(0);
  file.U32(static_cast<std::uint32_t>(offset));
  file.Raw(info.data).Raw(after.data).Raw(s.palette).Raw(s.pixels);
  return file.data;
}

// A GIF of `frames` images of width x height, each given as palette indices, top row first.
// Codes are written so that the code width never grows (a clear code every two pixels).
inline std::vector<std::uint8_t> BuildGif(int width, int height,
                                          const std::vector<std::uint8_t>& palette_rgb,
                                          const std::vector<std::vector<std::uint8_t>>& frames,
                                          int transparent_index = -1) {
  // Pixel indices must be 0 to 3, because 4 is the clear code and 5 the end code.
  const int table_bits = 2;  // 4 colours
  Bytes gif;
  for (char c : std::string("GIF89a"))
    gif.U8(static_cast<std::uint8_t>(c));
  gif.U16(static_cast<std::uint32_t>(width)).U16(static_cast<std::uint32_t>(height));
  gif.U8(0x80 | (table_bits - 1)).U8(0).U8(0);
  std::vector<std::uint8_t> table = palette_rgb;
  table.resize(3u << table_bits, 0);
  gif.Raw(table);
  if (frames.size() > 1) {  // looping animation
    gif.U8(0x21).U8(0xFF).U8(11);
    for (char c : std::string("NETSCAPE2.0"))
      gif.U8(static_cast<std::uint8_t>(c));
    gif.U8(3).U8(1).U16(0).U8(0);
  }
  for (const std::vector<std::uint8_t>& pixels : frames) {
    gif.U8(0x21).U8(0xF9).U8(4).U8(transparent_index >= 0 ? 1 : 0).U16(10);
    gif.U8(static_cast<std::uint32_t>(transparent_index >= 0 ? transparent_index : 0)).U8(0);
    gif.U8(0x2C).U16(0).U16(0).U16(static_cast<std::uint32_t>(width));
    gif.U16(static_cast<std::uint32_t>(height)).U8(0);
    gif.U8(table_bits);
    const std::uint32_t clear = 1u << table_bits;
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // After a clear code two pixels add at most one table entry, number 6, so codes stay at 3
      // bits. Pixels 1, 2, 3 become the codes 4 1 2 4 3 5.
      if (i % 2 == 0)
        codes.push_back(clear);
      codes.push_back(pixels[i]);
    }
    codes.push_back(clear + 1);
    std::vector<std::uint8_t> packed;
    std::uint32_t acc = 0;
    int nbits = 0;
    for (std::uint32_t code : codes) {
      // Codes are packed from the low bit up: 4, 1, 2 give the byte 0x8C, and one bit is carried
      // over.
      acc |= code << nbits;
      nbits += table_bits + 1;
      while (nbits >= 8) {
        packed.push_back(static_cast<std::uint8_t>(acc));
        acc >>= 8;
        nbits -= 8;
      }
    }
    if (nbits > 0)
      packed.push_back(static_cast<std::uint8_t>(acc));
    // A data block states its length in one byte, hence at most 255 bytes each; the zero after the
    // loop ends the image data.
    for (std::size_t at = 0; at < packed.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
      gif.U8(static_cast<std::uint32_t>(n));
      gif.data.insert(gif.data.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                      packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    gif.U8(0);
  }
  gif.U8(0x3B);
  return gif.data;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace lumora::testing
