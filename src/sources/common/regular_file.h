#pragma once
// The files the sources read and write. Only regular files are read: a named pipe, a device
// (also /dev/zero) or a folder, directly or through a symbolic link, is refused at once. The
// open never blocks (it is non-blocking; a pipe without a writer would otherwise hold it
// forever), then fstat decides.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/unique_fd.h"

namespace lumora {

struct RegularFile {
  platform::UniqueFd fd;
  std::uint64_t size = 0;  // the size fstat gave at open
};

// `path` opened for reading when it is a regular file; nullopt otherwise, with errno set (EINVAL
// for a file that is not regular).
std::optional<RegularFile> OpenRegularFile(const std::filesystem::path& path);

// True when `path` opens as a regular file (see OpenRegularFile); never blocks.
bool IsReadableRegularFile(const std::filesystem::path& path);

// What tells one state of a file from another: the file itself, its size and its last change.
// Equal identities mean the bytes read before are still the file's.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t changed_ns = 0;   // status change
  std::int64_t modified_ns = 0;  // contents
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (following links); nullopt when it cannot be had.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// Reads up to out.size() bytes at `offset`; the count read (short only at the end of the file),
// or -1 on a read error (errno set).
std::int64_t ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

// Creates `path` anew (replacing a file of that name) and writes `contents`: first into a
// temporary file beside it, flushed to the disk, which then takes the name. False when any
// step fails (a full disk, a failed close); errno then holds the system's reason and nothing is
// left under the name or beside it.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> contents);

}  // namespace lumora
