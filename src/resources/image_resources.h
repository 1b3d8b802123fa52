#pragma once
// The resources that are drawn rather than read: pictures that show words in black on white
// (137 "No Image", 139 the preview that cannot be made) and the hand cursor 130. The widgets draw
// them from what is kept here, so a language set only has to carry words and a shape.

#include <cstdint>
#include <optional>
#include <string>

namespace lumora {

inline constexpr std::uint32_t kNoImagePicture = 137;
inline constexpr std::uint32_t kNoPreviewPicture = 139;
inline constexpr std::uint32_t kHandCursor = 130;

struct PictureResource {
  std::uint32_t id = 0;
  int width = 0;  // pixels
  int height = 0;
  std::string text;  // black on white, centred
};

enum class CursorShape {
  kArrow,
  kPointingHand,
};

struct CursorResource {
  std::uint32_t id = 0;
  CursorShape shape = CursorShape::kArrow;
};

// Of the active set, else the built-in one; nullopt for a number neither knows.
std::optional<PictureResource> Picture(std::uint32_t id);
std::optional<CursorShape> Cursor(std::uint32_t id);

}  // namespace lumora
