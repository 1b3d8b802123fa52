// Fuzzes the emulator's --boards and --images parsers.
#include <cstdint>
#include <string>

#include "board_config.h"

// Passes the raw bytes to both parsers as one string. ParseBoards has only to return, while an
// image from ParseImages that ends beyond total traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kt410sim::ParseBoards(text);
  std::int64_t total = 0;
  if (const auto images = kt410sim::ParseImages(text, &total)) {
    for (const kt410sim::ImageEntry& image : *images)
      if (image.offset + static_cast<std::int64_t>(image.width) * image.height > total)
        __builtin_trap();
  }
  return 0;
}
