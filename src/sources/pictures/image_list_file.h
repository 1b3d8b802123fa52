#pragma once
// Image list files (".lst"): a display period and the picture files to show, one per line.
//
//   [VIEW SPEED]            CR LF
//   <period in ms>          CR LF
//   [BMP LIST]              CR LF
//   Num of list=<N>         CR LF
//   <path, backslashes doubled, in the locale's code page>  CR LF   (N lines)
//
// Readers accept CR LF and a lone LF as a line end; a NUL byte ends a line's text early; a read
// past the end of the file yields an empty line.
//
// Paths on Linux. Lists carry Windows paths (drive letter, backslashes) when they come from a
// Windows host, and Linux paths (slashes) when the editor wrote them here. Both forms are kept
// unchanged in the list and mapped only when a file is opened (MapListPath):
//   - every backslash is a separator, like a slash; runs of separators count as one;
//   - a leading drive "X:" stands for the folder that the environment variable LUMORA2_DRIVE_X
//     names (upper-case letter), or for "/" when it is not set: "C:\\pics\\a.bmp" opens
//     "/pics/a.bmp", and "D:\\x.bmp" opens "$LUMORA2_DRIVE_D/x.bmp" when that is set;
//   - "\\\\server\\share\\a.bmp" opens "/server/share/a.bmp" (mount shares there, or map them);
//   - anything else (a Linux path, a relative path) is used as it stands.
// The writer keeps a Linux path's slashes, so the viewer and the editor read back exactly the
// path that was saved. A backslash inside a Linux file name cannot survive that mapping (it
// would read back as a separator), and a character the code page lacks would be written as a
// different path; WriteImageList refuses both, naming the entry, and leaves the file unchanged.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/leading_integer.h"
#include "core/message_port.h"
#include "sources/pictures/code_page.h"

namespace lumora {

// The viewer's picture list. Entries are UTF-8, otherwise as the list file holds them (doubled
// backslashes included); the folder source fills `count` and `entries` the same way.
struct BmpList {
  std::int32_t speed_ms = 0;
  std::int32_t count = 0;
  std::vector<std::string> entries;  // exactly `count` elements

  void Clear() {
    speed_ms = 0;
    count = 0;
    entries.clear();
  }
};

// What the editor reads back: the speed line as text and the unescaped entries (UTF-8).
struct EditedImageList {
  std::string speed_text;
  std::vector<std::string> entries;
};

// A count above this is taken for a damaged list rather than allocated. Fuzzing builds use a
// smaller bound so that the fuzzer spends its time on parsing, not on empty entries.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::int64_t kMaxImageListEntries = 10'000;
#else
inline constexpr std::int64_t kMaxImageListEntries = 1'000'000;
#endif

// A list file larger than this (64 MiB: a quarter of a million entries of 256 bytes) is taken
// for a damaged list and not read further. Only regular files are read as lists.
inline constexpr std::uint64_t kMaxImageListBytes = std::uint64_t{64} << 20;

// The viewer's reading of list bytes. 0 on success; -1 when the list is damaged (a keyword line
// does not match, or the count is negative or absurd). Shows nothing.
int ParseImageList(std::span<const std::uint8_t> contents, TextLocale locale, BmpList& list);

// Reads the list file at `path` for the viewer. 0 on success; -1 after box 136 (cannot open,
// not a regular file, or held exclusively by the editor) or 137 (damaged, or larger than
// kMaxImageListBytes) was shown. `list` is left empty on failure.
int ReadImageList(const std::filesystem::path& path, TextLocale locale, MessagePort& port,
                  BmpList& list);

// The editor's reading of list bytes: line 2 as text, entries unescaped (each backslash
// removed, the character after it kept). 0 on success; -1 on a keyword mismatch or a negative
// or absurd count (as the viewer), for which the editor shows box 137 with its own caption. A
// count of 0 gives no entries.
int ParseImageListForEditing(std::span<const std::uint8_t> contents, TextLocale locale,
                             EditedImageList& list);

// The same on the editor's open file, read from its start. -1 also when it cannot be read or
// is larger than kMaxImageListBytes.
int ReadImageListForEditing(int fd, TextLocale locale, EditedImageList& list);

// Doubles every backslash of a path line.
std::string EscapeListPath(std::string_view path);
// Removes each backslash, keeping the character after it.
std::string UnescapeListPath(std::string_view line);

// The bytes of a list file. On failure returns false and sets `refused_entry` to the first
// entry that cannot be written (a character outside the code page, or a backslash in a Linux
// path); an unwritable speed text is reported as the refused entry too.
bool EncodeImageList(std::string_view speed_text, std::span<const std::string> entries,
                     TextLocale locale, std::vector<std::uint8_t>& out, std::string& refused_entry);

// Writes the whole list into the editor's open file: encodes it first, then empties the file
// and writes from its start. Callers must not empty the file before: a refused save leaves the
// previous list intact. 0 on success; -1 after a warning box (caption `caption`) naming the
// refused entry, or telling that the file could not be written.
int WriteImageList(int fd, std::string_view speed_text, std::span<const std::string> entries,
                   TextLocale locale, MessagePort& port, const std::string& caption);

// Where a path from a list or a folder entry opens on this system (see the top of this file).
std::filesystem::path MapListPath(std::string_view entry);

}  // namespace lumora
