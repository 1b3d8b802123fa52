/*
 * Turns the two command-line lists, boards and images, into checked tables. Both parsers cut the
 * text with Split, convert every field with Number and give up with nullopt at the first bad
 * entry, so a caller gets a whole table or none. ParseImages also lays the images out back to back
 * in one memory, one byte per pixel, behind a leading status page.
 */
#include "board_config.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace kt410sim {
namespace {

// Empty text gives no parts and a trailing separator adds none, but "1,,2" gives an empty middle
// part, which Number then rejects.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  return parts;
}

std::optional<long> Number(const std::string& text) {
  // Nine characters at most keep the value below 10^9, so it fits a 32-bit integer and strtol
  // cannot overflow.
  if (text.empty() || text.size() > 9)
    return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || value < 0)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<std::int32_t>> ParseBoards(const std::string& text) {
  std::vector<std::int32_t> boards;
  for (const std::string& part : Split(text, ',')) {
    const auto value = Number(part);
    // A repeated board fails the whole list; the order given is kept.
    if (!value || *value > 255 || std::find(boards.begin(), boards.end(), *value) != boards.end())
      return std::nullopt;
    boards.push_back(static_cast<std::int32_t>(*value));
  }
  if (boards.empty() || boards.size() > 16)
    return std::nullopt;
  return boards;
}

std::optional<std::vector<ImageEntry>> ParseImages(const std::string& text,
                                                   std::int64_t* total_size) {
  std::vector<ImageEntry> images;
  std::set<std::int32_t> ids;
  // Running end of the layout: "2:640x480:4" puts ids 2, 1002 and 2002 at this start plus 0,
  // 307200 and 614400.
  std::int64_t offset = kStatusPageSize;
  auto add = [&](std::int32_t id, std::int32_t kind, std::int32_t w, std::int32_t h,
                 std::int32_t parent) -> ImageEntry* {
    // Ids are unique across the whole table, so "1:8x8:0:1,101:8x8:0" fails: element 1 of image 1
    // already took 101.
    if (!ids.insert(id).second)
      return nullptr;
    ImageEntry entry;
    entry.id = id;
    entry.kind = kind;
    entry.width = w;
    entry.height = h;
    entry.parent = parent;
    entry.offset = offset;
    offset += static_cast<std::int64_t>(w) * h;
    images.push_back(entry);
    return &images.back();
  };
  auto add_with_planes = [&](std::int32_t id, std::int32_t kind, std::int32_t w,
                             std::int32_t h) -> bool {
    if (add(id, kind, w, h, 0) == nullptr)
      return false;
    // An index, not the pointer from add, because adding the planes may reallocate the vector.
    const std::size_t index = images.size() - 1;
    if (kind == 1 || kind == 4) {
      if (add(id + 1000, 0, w, h, id) == nullptr)
        return false;
      images[index].first_plane = id + 1000;
    }
    if (kind == 4) {
      if (add(id + 2000, 0, w, h, id) == nullptr)
        return false;
      images[index].second_plane = id + 2000;
    }
    return true;
  };
  for (const std::string& spec : Split(text, ',')) {
    const auto fields = Split(spec, ':');
    if (fields.size() < 3 || fields.size() > 4)
      return std::nullopt;
    const auto size = Split(fields[1], 'x');
    if (size.size() != 2)
      return std::nullopt;
    const auto id = Number(fields[0]);
    const auto w = Number(size[0]);
    const auto h = Number(size[1]);
    const auto kind = Number(fields[2]);
    // A missing fourth field means no elements.
    const auto elements = fields.size() == 4 ? Number(fields[3]) : std::optional<long>(0);
    if (!id || !w || !h || !kind || !elements || *id < 1 || *id > 699 || *w < 1 || *w > 4096 ||
        *h < 1 || *h > 4096 || (*kind != 0 && *kind != 1 && *kind != 4) || *elements > 3)
      return std::nullopt;
    const auto image_id = static_cast<std::int32_t>(*id);
    const auto k = static_cast<std::int32_t>(*kind);
    if (!add_with_planes(image_id, k, static_cast<std::int32_t>(*w), static_cast<std::int32_t>(*h)))
      return std::nullopt;
    // The planes were appended after the image, so it is no longer last and is found by id.
    const std::size_t index = static_cast<std::size_t>(
        std::find_if(images.begin(), images.end(),
                     [&](const ImageEntry& e) { return e.id == image_id; }) -
        images.begin());
    for (long e = 1; e <= *elements; ++e) {
      // At most 699 + 300 = 999, which keeps image ids clear of the plane ids from 1001 up.
      const auto element_id = static_cast<std::int32_t>(image_id + 100 * e);
      if (element_id > 999 || !add_with_planes(element_id, k, static_cast<std::int32_t>(*w),
                                               static_cast<std::int32_t>(*h)))
        return std::nullopt;
      images[index].elements[e - 1] = element_id;
    }
  }
  // The 1 GiB limit includes the status page; total_size is set only once this passes.
  if (images.empty() || offset > (std::int64_t{1} << 30))
    return std::nullopt;
  *total_size = offset;
  return images;
}

}  // namespace kt410sim
