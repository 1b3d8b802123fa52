// Any bytes: both list readers either refuse or read; whatever the editor reads and the writer
// accepts reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sources/pictures/image_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const lumora::TextLocale locale :
       {lumora::TextLocale::kJapanese, lumora::TextLocale::kEnglish}) {
    lumora::BmpList list;
    // Both readers return 0 when they accept. The count is signed, so it is tested for being
    // negative before the cast: -1 would turn into a huge unsigned size.
    if (lumora::ParseImageList(bytes, locale, list) == 0 &&
        (list.count < 0 || list.entries.size() != static_cast<std::size_t>(list.count)))
      std::abort();
    lumora::EditedImageList edited;
    if (lumora::ParseImageListForEditing(bytes, locale, edited) != 0)
      continue;
    std::vector<std::uint8_t> written;
    std::string refused;
    // An accepted list may still be refused by the writer, which is no failure.
    if (!lumora::EncodeImageList(edited.speed_text, edited.entries, locale, written, refused))
      continue;
    lumora::EditedImageList again;
    // The round trip compares the parsed speed text and entries, not the bytes, so the written
    // file may differ in form from the input.
    if (lumora::ParseImageListForEditing(written, locale, again) != 0 ||
        again.speed_text != edited.speed_text || again.entries != edited.entries)
      std::abort();
  }
  return 0;
}
