/*
 * Reads and writes picture list files: a speed and a count under keyword lines, then one path per
 * line. Both parsers go through LineReader and ReadHead, but ParseImageList keeps paths as they
 * stand in the file, while ParseImageListForEditing removes the escaping that EncodeImageList
 * adds. WriteImageList encodes the whole list in memory before it touches the file, so a refused
 * path leaves the old contents alone. MapListPath collapses doubled separators, which is why paths
 * that are still escaped also map correctly.
 */
#include "sources/pictures/image_list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/common/regular_file.h"

namespace lumora {
namespace {

constexpr std::string_view kViewSpeedLine = "[VIEW SPEED]";
constexpr std::string_view kBmpListLine = "[BMP LIST]";
constexpr std::string_view kCountPrefix = "Num of list=";

// Hands out the file's lines one by one; past the end every line is empty.
class LineReader {
 public:
  explicit LineReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Returns a view into the bytes given to the constructor, so those must outlive it. A "\r" is
  // dropped only before a "\n"; a last line without a newline keeps it. A zero byte ends the text
  // but not the line: "ab", 0, "cd\r\nef" gives "ab" and then "ef", because pos_ has already
  // passed the newline.
  std::span<const std::uint8_t> Next() {
    if (pos_ >= bytes_.size())
      return {};
    std::size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != '\n')
      ++end;
    std::span<const std::uint8_t> line = bytes_.subspan(pos_, end - pos_);
    pos_ = end < bytes_.size() ? end + 1 : end;
    if (end < bytes_.size() && !line.empty() && line.back() == '\r')
      line = line.first(line.size() - 1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == 0)
        return line.first(i);
    }
    return line;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::string_view AsText(std::span<const std::uint8_t> line) {
  return {reinterpret_cast<const char*>(line.data()), line.size()};
}

// Keyword lines and the count, shared by both readers. Returns the count, or nullopt when the
// list is damaged.
std::optional<std::int64_t> ReadHead(LineReader& lines, std::string* speed_text,
                                     std::int32_t* speed_ms, TextLocale locale) {
  if (AsText(lines.Next()) != kViewSpeedLine)
    return std::nullopt;
  const std::span<const std::uint8_t> speed = lines.Next();
  if (speed_text)
    *speed_text = DecodeCodePage(speed, locale);
  if (speed_ms)
    *speed_ms = ParseLeadingInteger(AsText(speed));
  if (AsText(lines.Next()) != kBmpListLine)
    return std::nullopt;
  std::string_view count_line = AsText(lines.Next());
  // The first 12 characters are dropped whatever they are.
  count_line.remove_prefix(std::min(count_line.size(), kCountPrefix.size()));
  // "Num of list=25" leaves "25" here. The min above keeps remove_prefix within a shorter line,
  // which becomes empty.
  return ParseLeadingInteger(count_line);
}

enum class ReadOutcome { kRead, kFailed, kTooLarge };

// The file from its start, at most kMaxImageListBytes of it.
ReadOutcome ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::uint8_t buffer[65536];
  std::uint64_t offset = 0;
  for (;;) {
    const std::int64_t n = ReadAt(fd, offset, buffer);
    if (n < 0)
      return ReadOutcome::kFailed;
    // Checked before the insert, so the vector does not grow past the limit.
    if (offset + static_cast<std::uint64_t>(n) > kMaxImageListBytes)
      return ReadOutcome::kTooLarge;
    bytes.insert(bytes.end(), buffer, buffer + n);
    offset += static_cast<std::uint64_t>(n);
    // A short read counts as the end of the file; a file of exactly 65536 bytes takes a second
    // read that returns 0.
    if (static_cast<std::size_t>(n) < sizeof(buffer))
      return ReadOutcome::kRead;
  }
}

void ShowWarning(MessagePort& port, const std::string& caption, std::string text) {
  MessageBox box;
  box.caption = caption;
  box.text = std::move(text);
  box.icon = MessageIcon::kWarning;
  port.Show(box);
}

}  // namespace

int ParseImageList(std::span<const std::uint8_t> contents, TextLocale locale, BmpList& list) {
  list.Clear();
  LineReader lines(contents);
  std::int32_t speed_ms = 0;
  const std::optional<std::int64_t> count = ReadHead(lines, nullptr, &speed_ms, locale);
  // The range check has to come before the reserve, or a damaged count would decide how much
  // memory is claimed. A count above the number of path lines is accepted: the missing ones are
  // decoded from empty lines.
  if (!count || *count < 0 || *count > kMaxImageListEntries)
    return -1;
  list.entries.reserve(static_cast<std::size_t>(*count));
  for (std::int64_t i = 0; i < *count; ++i)
    list.entries.push_back(DecodeCodePage(lines.Next(), locale));
  list.speed_ms = speed_ms;
  list.count = static_cast<std::int32_t>(*count);
  return 0;
}

int ReadImageList(const std::filesystem::path& path, TextLocale locale, MessagePort& port,
                  BmpList& list) {
  list.Clear();
  const std::string caption = LoadString(string_id::kAppTitle);
  // Only a regular file is read (a pipe or a device fails at once, without blocking).
  const std::optional<RegularFile> file = OpenRegularFile(path);
  // The editor holds its list under an exclusive lock for as long as its dialog is open.
  if (!file || flock(file->fd.get(), LOCK_SH | LOCK_NB) != 0) {
    ShowWarning(port, caption, LoadString(string_id::kListOpenError));
    return -1;
  }
  // A file larger than a list can be is damaged: not read at all.
  if (file->size > kMaxImageListBytes) {
    ShowWarning(port, caption, LoadString(string_id::kListDamaged));
    return -1;
  }
  std::vector<std::uint8_t> contents;
  contents.reserve(static_cast<std::size_t>(file->size));
  // The file may have grown since its size was taken, so ReadAll applies the limit again to the
  // bytes it really gets.
  switch (ReadAll(file->fd.get(), contents)) {
    case ReadOutcome::kRead:
      break;
    case ReadOutcome::kFailed:
      ShowWarning(port, caption, LoadString(string_id::kListOpenError));
      return -1;
    case ReadOutcome::kTooLarge:
      ShowWarning(port, caption, LoadString(string_id::kListDamaged));
      return -1;
  }
  if (ParseImageList(contents, locale, list) != 0) {
    ShowWarning(port, caption, LoadString(string_id::kListDamaged));
    return -1;
  }
  return 0;
}

int ParseImageListForEditing(std::span<const std::uint8_t> contents, TextLocale locale,
                             EditedImageList& list) {
  list = {};
  LineReader lines(contents);
  std::string speed_text;
  const std::optional<std::int64_t> count = ReadHead(lines, &speed_text, nullptr, locale);
  // A negative count is damaged here too, as the viewer finds it.
  if (!count || *count < 0 || *count > kMaxImageListEntries)
    return -1;
  list.speed_text = std::move(speed_text);
  for (std::int64_t i = 0; i < *count; ++i)
    list.entries.push_back(UnescapeListPath(DecodeCodePage(lines.Next(), locale)));
  return 0;
}

// Shows no box, unlike ReadImageList; reporting a -1 is left to the caller, who also keeps
// ownership of `fd`.
int ReadImageListForEditing(int fd, TextLocale locale, EditedImageList& list) {
  list = {};
  std::vector<std::uint8_t> contents;
  if (ReadAll(fd, contents) != ReadOutcome::kRead)
    return -1;
  return ParseImageListForEditing(contents, locale, list);
}

std::string EscapeListPath(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 8);
  for (char c : path) {
    out.push_back(c);
    if (c == '\\')
      out.push_back('\\');
  }
  return out;
}

// Undoes EscapeListPath: "a\\b" becomes "a\b". A single backslash is dropped and the next
// character kept, so "a\b" becomes "ab", and a lone one at the end vanishes.
std::string UnescapeListPath(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;  // drop the backslash, keep (and skip) what follows it
      if (i == line.size())
        break;
    }
    out.push_back(line[i]);
  }
  return out;
}

// On failure `out` is empty and `refused_entry` holds the text that could not be encoded, which
// may be the speed text rather than a path.
bool EncodeImageList(std::string_view speed_text, std::span<const std::string> entries,
                     TextLocale locale, std::vector<std::uint8_t>& out,
                     std::string& refused_entry) {
  out.clear();
  refused_entry.clear();
  auto append = [&out](std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
  };
  const std::optional<std::string> speed = EncodeCodePage(speed_text, locale);
  if (!speed) {
    refused_entry = std::string(speed_text);
    out.clear();
    return false;
  }
  append(kViewSpeedLine);
  append(*speed);
  append(kBmpListLine);
  append(std::string(kCountPrefix) + std::to_string(entries.size()));
  for (const std::string& entry : entries) {
    // In a Linux path a backslash belongs to a file name, but MapListPath would turn it into "/"
    // and so name a different file.
    const bool linux_path_with_backslash =
        !entry.empty() && entry.front() == '/' && entry.find('\\') != std::string::npos;
    // Escaping must come before encoding: in code page 932 the second byte of a character can be
    // 0x5C, the backslash, and doubling that byte would corrupt the character.
    const std::optional<std::string> line =
        linux_path_with_backslash ? std::nullopt : EncodeCodePage(EscapeListPath(entry), locale);
    if (!line) {
      refused_entry = entry;
      out.clear();
      return false;
    }
    append(*line);
  }
  return true;
}

int WriteImageList(int fd, std::string_view speed_text, std::span<const std::string> entries,
                   TextLocale locale, MessagePort& port, const std::string& caption) {
  std::vector<std::uint8_t> bytes;
  std::string refused;
  if (!EncodeImageList(speed_text, entries, locale, bytes, refused)) {
    ShowWarning(port, caption, FormatString(string_id::kListNameNotSavable, refused.c_str()));
    return -1;
  }
  // Emptied first, since a shorter list would otherwise keep the tail of a longer one.
  bool ok = ftruncate(fd, 0) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // pwrite may take fewer bytes than offered, so each round continues at `done`. An interrupted
    // call is repeated with `ok` still true; a result of 0 counts as failure, which keeps the loop
    // from spinning.
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    if (ok)
      done += static_cast<std::size_t>(n);
  }
  // Some write errors surface only when the data is flushed to storage.
  ok = ok && fsync(fd) == 0;
  if (!ok) {
    ShowWarning(port, caption, LoadString(string_id::kListWriteFailed));
    return -1;
  }
  // pwrite leaves the file position alone, so it is moved to the end of the list here.
  lseek(fd, static_cast<off_t>(bytes.size()), SEEK_SET);
  return 0;
}

// With LUMORA2_DRIVE_C set to "/mnt/c/", "c:\\pics\\a.jpg" becomes "/mnt/c/pics/a.jpg": the root
// loses its trailing slash, one slash is added, and further separators next to it are skipped.
// With the variable unset or empty the result is "/pics/a.jpg".
std::filesystem::path MapListPath(std::string_view entry) {
  std::string out;
  std::string_view rest = entry;
  const bool has_drive = rest.size() >= 2 && rest[1] == ':' &&
                         ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (has_drive) {
    // Clearing bit 0x20 makes an ASCII letter upper case, so "c:" and "C:" use the same variable.
    const char letter = static_cast<char>(rest[0] & ~0x20);
    const std::string variable = std::string("LUMORA2_DRIVE_") + letter;
    const char* root = std::getenv(variable.c_str());
    out = root && *root ? root : "";
    while (!out.empty() && out.back() == '/')
      out.pop_back();
    rest.remove_prefix(2);
    out.push_back('/');
  }
  for (char c : rest) {
    const char d = c == '\\' ? '/' : c;
    if (d == '/' && !out.empty() && out.back() == '/')
      continue;
    out.push_back(d);
  }
  return std::filesystem::path(out);
}

}  // namespace lumora
