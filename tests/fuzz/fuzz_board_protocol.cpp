// Any bytes as a datagram to or from kt410-boardd, and as the emulator's --boards and --images
// texts: the parsers accept or refuse without reading past what they were given, and what they
// accept is consistent (an image table from a payload, images found by id lie inside it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "board_config.h"
#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto message = kt410sim::ParseMessage(bytes)) {
    if (message->header.magic != kt410sim::kMagic ||
        message->payload.size() != size - sizeof(kt410sim::Header))
      std::abort();
    const auto images = kt410sim::ImagesFromPayload(message->payload);
    if (images.size() != message->payload.size() / sizeof(kt410sim::ImageEntry))
      std::abort();
    for (std::int32_t word : message->header.words) {
      const kt410sim::ImageEntry* found = kt410sim::FindImage(images, word);
      if (found != nullptr && (found < images.data() || found >= images.data() + images.size()))
        std::abort();
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto boards = kt410sim::ParseBoards(text)) {
    if (boards->empty() || boards->size() > 16)
      std::abort();
  }
  std::int64_t memory = 0;
  (void)kt410sim::ParseImages(text, &memory);
  return 0;
}
