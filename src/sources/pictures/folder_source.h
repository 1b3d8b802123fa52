#pragma once
// The folder source: the picture files directly inside a folder, as an ordered picture list.
//
// A directory entry is a picture file when it is not a directory and its extension (the text
// after the last ".", or the whole name without one) begins with "bmp", "jpg", "jpeg", "png"
// or "gif", case-sensitively. Hidden files count; subfolders are not entered. Each entry is the
// folder text unchanged, a backslash and the file name, so entries have the form of list
// entries and open through MapListPath like them.
//
// Order: the run of digits in the first collected file name (the "number span") is compared
// first, as text, then the whole paths; both by UTF-16 code values.

#include <string>
#include <string_view>
#include <vector>

#include "core/message_port.h"
#include "sources/pictures/image_list_file.h"

namespace lumora {

// True when a file called `name` is a picture file by its extension.
bool IsPictureFileName(std::string_view name);

// Sorts full paths as the folder source does, with the number span taken from `paths[0]`
// (the first path the listing returned).
void SortFolderEntries(std::vector<std::string>& paths);

// Lists `folder` (mapped by MapListPath) once and fills `count` and `entries` of `list`;
// `speed_ms` is left alone. 0 on success (count >= 1); -1 after box 201 when the folder is
// missing, unreadable or holds no picture file (count 0).
int ScanImageFolder(std::string_view folder, MessagePort& port, BmpList& list);

}  // namespace lumora
