/*
 * Turns one pass over a directory into a sorted list of picture paths. ScanImageFolder filters the
 * entries, joins the folder text to each name and hands the paths to SortFolderEntries, which
 * takes a digit span from the first path and compares the paths at that same position. The order
 * in which readdir returns names therefore matters, since the path collected first decides where
 * numbers are looked for.
 */
#include "sources/pictures/folder_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <optional>

#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

struct Span {
  std::size_t start;
  std::size_t end;  // inclusive
};

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The first run of digits after the last backslash: in "C:\a\img012.jpg" the name starts at 5 and
// the result is {8, 10}. Digits that run to the very end of the path give nullopt, just like a
// name without digits.
std::optional<Span> NumberSpan(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'\\');
  std::size_t pos = slash == std::u16string::npos ? 0 : slash + 1;
  while (pos < path.size() && !IsDigit(path[pos]))
    ++pos;
  if (pos >= path.size())
    return std::nullopt;
  const std::size_t start = pos;
  while (pos < path.size() && IsDigit(path[pos]))
    ++pos;
  if (pos >= path.size())
    return std::nullopt;
  return Span{start, pos - 1};
}

// The span comes from another path, so this one may be shorter: a start past its end gives an
// empty piece, and substr clips the rest.
std::u16string_view Piece(const std::u16string& path, const Span& span) {
  if (span.start >= path.size())
    return {};
  return std::u16string_view(path).substr(span.start, span.end - span.start + 1);
}

}  // namespace

bool IsPictureFileName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  constexpr std::array<std::string_view, 5> kPrefixes = {"bmp", "jpg", "jpeg", "png", "gif"};
  return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                     [extension](std::string_view p) { return extension.starts_with(p); });
}

void SortFolderEntries(std::vector<std::string>& paths) {
  if (paths.empty())
    return;
  std::vector<std::u16string> keys;
  keys.reserve(paths.size());
  for (const std::string& p : paths)
    keys.push_back(ToUtf16(p));
  const std::optional<Span> span = NumberSpan(keys[0]);
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The span has a fixed width, so numbers are not compared by value: with the span taken from
  // "img1.jpg", "img10.jpg" shows "1" and sorts before "img2.jpg".
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (span) {
      const int c = Piece(keys[a], *span).compare(Piece(keys[b], *span));
      if (c != 0)
        return c < 0;
    }
    const int c = keys[a].compare(keys[b]);
    if (c != 0)
      return c < 0;
    return paths[a] < paths[b];  // names that are not UTF-8 may share a UTF-16 form
  });
  std::vector<std::string> sorted;
  sorted.reserve(paths.size());
  for (std::size_t i : order)
    sorted.push_back(std::move(paths[i]));
  paths = std::move(sorted);
}

int ScanImageFolder(std::string_view folder, MessagePort& port, BmpList& list) {
  list.count = 0;
  list.entries.clear();
  std::vector<std::string> paths;
  // One listing: what it returns is what is served.
  std::unique_ptr<DIR, DirCloser> dir(opendir(MapListPath(folder).c_str()));
  if (dir) {
    const int dir_fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (entry->d_type == DT_DIR)
        continue;
      // A link reports its own type and some file systems report none, so fstatat, which follows
      // links, settles these. An entry whose fstatat fails is kept.
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat info {};
        if (fstatat(dir_fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
          continue;
      }
      if (!IsPictureFileName(name))
        continue;
      std::string path(folder);
      path.push_back('\\');
      path.append(name);
      paths.push_back(std::move(path));
    }
  }
  if (paths.empty()) {
    MessageBox box;
    box.caption = LoadString(string_id::kAppTitle);
    box.text = FormatString(string_id::kBadFolder, std::string(folder).c_str());
    box.icon = MessageIcon::kWarning;
    port.Show(box);
    return -1;
  }
  SortFolderEntries(paths);
  list.count = static_cast<std::int32_t>(paths.size());
  list.entries = std::move(paths);
  return 0;
}

}  // namespace lumora
