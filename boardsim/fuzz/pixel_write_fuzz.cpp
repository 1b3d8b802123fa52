// Fuzzes the bitmap writer: any header, rectangle and target kind. The pixel buffer is made as
// large as the header claims, as WriteBMPImg's callers guarantee.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel_write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 40 + 16 + 1)
    return 0;
  std::vector<std::uint8_t> header(data, data + 40);
  std::uint32_t header_size = 40;
  std::memcpy(header.data(), &header_size, 4);  // the colour table follows at 40
  header.resize(40 + 1024, 0);
  std::int32_t rect[4];
  std::memcpy(rect, data + 40, 16);
  const int kind = data[56] % 5;
  std::int32_t width, height;
  std::memcpy(&width, header.data() + 4, 4);
  std::memcpy(&height, header.data() + 8, 4);
  // Keep the pictures small enough to allocate.
  width = static_cast<std::int32_t>(static_cast<std::uint32_t>(width) % 300);
  height = static_cast<std::int32_t>(static_cast<std::uint32_t>(height) % 300) - 150;
  std::memcpy(header.data() + 4, &width, 4);
  std::memcpy(header.data() + 8, &height, 4);
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  const std::size_t stride = ((static_cast<std::size_t>(width > 0 ? width : 0) * 32 + 31) / 32) * 4;
  std::vector<std::uint8_t> bits(stride * rows + 4, 0x5A);
  std::vector<std::uint8_t> image(64 * 48), first(32 * 48), second(64 * 20);
  kt410sim::WriteTarget target;
  target.kind = kind;
  target.image = {image.data(), 64, 48};
  target.first = {first.data(), 32, 48};  // planes smaller than the image are clipped on their own
  target.second = {second.data(), 64, 20};
  kt410sim::WriteBitmap(target, (data[56] & 0x80) != 0 ? nullptr : rect, bits.data(),
                        header.data());
  return 0;
}
