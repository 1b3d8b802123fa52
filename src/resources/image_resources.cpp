/*
 * Finds pictures and cursor shapes by number. Both look-ups ask the installed language set first
 * and then the built-in table, one number at a time, so a set may carry just some of them. Results
 * are returned by value and stay valid when the set is replaced.
 */
#include "resources/image_resources.h"

#include <algorithm>
#include <array>
#include <span>

#include "resources/resource_set.h"

namespace lumora {
namespace {

std::span<const PictureResource> JapanesePictures() {
  // Built on the first call because the entries hold std::string; being static, it keeps the
  // returned span valid.
  static const std::array<PictureResource, 2> kJapanese{{
      {kNoImagePicture, 125, 85, "No Image"},
      {kNoPreviewPicture, 125, 85, "プレビューを作成できません"},
  }};
  return kJapanese;
}

// The hand over the clickable text strip of the view.
constexpr std::array<CursorResource, 1> kBuiltInCursors{
    {{kHandCursor, CursorShape::kPointingHand}}};

template <typename Resource>
const Resource* FindById(std::span<const Resource> resources, std::uint32_t id) {
  // The first match wins if a number is listed twice.
  auto it = std::find_if(resources.begin(), resources.end(),
                         [id](const Resource& resource) { return resource.id == id; });
  return it == resources.end() ? nullptr : &*it;
}

}  // namespace

std::optional<PictureResource> Picture(std::uint32_t id) {
  if (const ResourceSet* set = InstalledResourceSet()) {
    if (const auto* picture = FindById<PictureResource>(set->pictures, id))
      return *picture;
  }
  if (const auto* picture = FindById(JapanesePictures(), id))
    return *picture;
  return std::nullopt;
}

std::optional<CursorShape> Cursor(std::uint32_t id) {
  if (const ResourceSet* set = InstalledResourceSet()) {
    if (const auto* cursor = FindById<CursorResource>(set->cursors, id))
      return cursor->shape;
  }
  if (const auto* cursor = FindById<CursorResource>(kBuiltInCursors, id))
    return cursor->shape;
  return std::nullopt;
}

}  // namespace lumora
