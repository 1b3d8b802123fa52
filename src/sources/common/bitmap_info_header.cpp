/*
 * Converts the bitmap header between its struct and its 40 wire bytes. Put and Get move one
 * integer at an explicit offset by shifting, so neither the machine's byte order nor struct
 * padding matters. ToBytes and FromBytes spell out the same offsets separately: a field moved in
 * one must move in the other.
 */
#include "sources/common/bitmap_info_header.h"

namespace lumora {
namespace {

template <typename T>
void Put(BitmapInfoHeader::Bytes& out, std::size_t offset, T value) {
  // The type of the value sets how many bytes go out; a height of -2 becomes 0xFFFFFFFE and is
  // stored as FE FF FF FF.
  auto raw = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out[offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
}

template <typename T>
T Get(std::span<const std::uint8_t, BitmapInfoHeader::kSize> in, std::size_t offset) {
  std::uint32_t raw = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    raw |= static_cast<std::uint32_t>(in[offset + i]) << (8 * i);
  return static_cast<T>(raw);
}

}  // namespace

BitmapInfoHeader::Bytes BitmapInfoHeader::ToBytes() const {
  Bytes out{};
  Put<std::uint32_t>(out, 0, kSize);
  Put(out, 4, width);
  Put(out, 8, height);
  Put(out, 12, planes);
  Put(out, 14, bit_count);
  Put(out, 16, compression);
  Put(out, 20, size_image);
  Put(out, 24, x_pels_per_meter);
  Put(out, 28, y_pels_per_meter);
  Put(out, 32, colors_used);
  Put(out, 36, colors_important);
  return out;
}

BitmapInfoHeader BitmapInfoHeader::FromBytes(std::span<const std::uint8_t, kSize> in) {
  // The size in bytes 0 to 3 is neither read nor compared with kSize.
  BitmapInfoHeader header;
  header.width = Get<std::int32_t>(in, 4);
  header.height = Get<std::int32_t>(in, 8);
  header.planes = Get<std::uint16_t>(in, 12);
  header.bit_count = Get<std::uint16_t>(in, 14);
  header.compression = Get<std::uint32_t>(in, 16);
  header.size_image = Get<std::uint32_t>(in, 20);
  header.x_pels_per_meter = Get<std::int32_t>(in, 24);
  header.y_pels_per_meter = Get<std::int32_t>(in, 28);
  header.colors_used = Get<std::uint32_t>(in, 32);
  header.colors_important = Get<std::uint32_t>(in, 36);
  return header;
}

}  // namespace lumora
