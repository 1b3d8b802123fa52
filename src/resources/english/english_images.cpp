// The pictures' words and the cursor's shape in the English set.

#include <array>

#include "english_tables.h"

namespace lumora::english {
namespace {

constexpr auto kPictures = std::to_array<LumoraPictureEntry>({
    {137, 125, 85, "No Image"},
    {139, 125, 85, "No Preview Available"},
});

// Cursor 130, over the clickable text strip: the desktop's own pointing hand.
constexpr auto kCursors = std::to_array<LumoraCursorEntry>({{130, LUMORA_CURSOR_POINTING_HAND}});

}  // namespace

std::span<const LumoraPictureEntry> Pictures() {
  return kPictures;
}

std::span<const LumoraCursorEntry> Cursors() {
  return kCursors;
}

}  // namespace lumora::english
