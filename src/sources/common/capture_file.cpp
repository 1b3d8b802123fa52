/*
 * Builds the bytes of a BMP capture in memory and hands finished contents to the atomic file
 * writer. Both builders put the same 14-byte file header first and differ in who supplies the info
 * header: the grabber form serialises it from the format, while the renderer form expects it at
 * the start of its input.
 */
#include "sources/common/capture_file.h"

#include <array>

#include "sources/common/regular_file.h"

namespace lumora {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
// The 14-byte file header plus the 40-byte info header. It is below 256, so AppendFileHeader
// stores it in one byte and writes the three higher bytes as zero.
constexpr std::uint32_t kPixelOffset = 54;

void AppendFileHeader(std::vector<std::uint8_t>& out, std::uint64_t file_size) {
  const auto size = static_cast<std::uint32_t>(file_size);
  // Multi-byte fields are little-endian: a file size of 154 (0x9A) is stored as 9A 00 00 00.
  const std::array<std::uint8_t, kFileHeaderSize> header = {'B',
                                                            'M',
                                                            static_cast<std::uint8_t>(size),
                                                            static_cast<std::uint8_t>(size >> 8),
                                                            static_cast<std::uint8_t>(size >> 16),
                                                            static_cast<std::uint8_t>(size >> 24),
                                                            0,
                                                            0,
                                                            0,
                                                            0,
                                                            static_cast<std::uint8_t>(kPixelOffset),
                                                            0,
                                                            0,
                                                            0};
  out.insert(out.end(), header.begin(), header.end());
}

}  // namespace

std::vector<std::uint8_t> BuildGrabberCaptureFile(const BitmapInfoHeader& format,
                                                  std::span<const std::uint8_t> sample) {
  std::vector<std::uint8_t> out;
  // Room for the whole file, so the three appends below do not reallocate.
  out.reserve(kPixelOffset + sample.size());
  AppendFileHeader(out, sample.size() + kPixelOffset);
  const BitmapInfoHeader::Bytes info = format.ToBytes();
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), sample.begin(), sample.end());
  return out;
}

std::vector<std::uint8_t> BuildRendererCaptureFile(std::span<const std::uint8_t> packed_bitmap) {
  std::vector<std::uint8_t> out;
  out.reserve(kFileHeaderSize + packed_bitmap.size());
  // The packed bitmap already counts its own info header, so only 14 is added: 140 bytes in give a
  // size field of 154.
  AppendFileHeader(out, packed_bitmap.size() + kFileHeaderSize);
  out.insert(out.end(), packed_bitmap.begin(), packed_bitmap.end());
  return out;
}

bool WriteCaptureFile(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
  return WriteFileAtomically(path, contents);
}

}  // namespace lumora
