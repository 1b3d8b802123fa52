/*
 * Opens, reads, replaces and identifies files through POSIX calls, reporting failure by return
 * value with the reason in errno. Opening accepts regular files only, and ReadAt then works on the
 * descriptor at explicit offsets. Writing goes to a temporary file beside the target, which is
 * synced, closed and then renamed over it, so a reader of the name sees the old contents or the
 * new, not a mixture. Existing devices and pipes are written directly instead.
 */
#include "sources/common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace lumora {

std::optional<RegularFile> OpenRegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The type can be checked only after the open.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid())
    return std::nullopt;
  struct stat info {};
  // Asks the descriptor, not the path, so the type and size belong to the file actually opened
  // even if the name is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0)
    return std::nullopt;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  // Reads of a regular file never wait anyway; clear the flag for whoever reads it next.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0)
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  RegularFile file;
  file.fd = std::move(fd);
  file.size = static_cast<std::uint64_t>(info.st_size);
  return file;
}

bool IsReadableRegularFile(const std::filesystem::path& path) {
  // Tries a real open, so permissions and file type are judged as they would be for a later read.
  return OpenRegularFile(path).has_value();
}

// Fills `out` across short reads and interruptions. A result below out.size() means the file ended
// there: 100 bytes asked at offset 950 of a 1000-byte file return 50. An error returns -1, even
// after some bytes were read. pread leaves the descriptor's file position alone.
std::int64_t ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

namespace {

// Writes everything and closes `fd`; false with errno set when a write or the close failed.
bool WriteAndClose(int fd, std::span<const std::uint8_t> contents, bool flush) {
  bool ok = true;
  int reason = 0;
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // A write that accepts nothing sets no errno, so it is reported as a full disk.
      reason = n == 0 ? ENOSPC : errno;
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // EINVAL and EROFS mean the target does not support syncing, which does not count as a failed
  // write.
  if (ok && flush && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    reason = errno;
    ok = false;
  }
  // Some file systems report a failed write only at close. An earlier failure keeps its own
  // reason.
  if (::close(fd) != 0 && ok) {
    reason = errno;
    ok = false;
  }
  if (!ok)
    errno = reason;
  return ok;
}

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  // Used when the status file cannot be opened or has no Umask line.
  unsigned mask = 022;
  if (status != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1)
        break;
    }
    std::fclose(status);
  }
  return static_cast<mode_t>(mask);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path,
                         std::span<const std::uint8_t> contents) {
  struct stat existing {};
  // When stat fails, as for a new file, the path goes on to the temporary file.
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // A device or a pipe is written as it is (never replaced by a file).
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
      return false;
    return WriteAndClose(fd, contents, false);
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // The same folder is used because rename cannot cross file systems. For "a.bmp" the template is
  // ".a.bmp.XXXXXX", and mkostemp fills in the X's.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  // The file is created with mode 0600, hence the fchmod below; a umask of 027 gives 0640.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  // A new file gets 0644 less the umask, as a plain create would give it.
  ::fchmod(fd, 0644 & ~CurrentUmask());
  // Synced before the rename, so the name does not come to point at data that has not reached the
  // disk.
  bool ok = WriteAndClose(fd, contents, true);
  int reason = errno;
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    reason = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    // unlink may have overwritten errno, so the first failure's reason is put back.
    errno = reason;
  }
  return ok;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  // Times are joined into nanoseconds: 2 s and 5 ns give 2,000,000,005. The change time also moves
  // when a program sets the modification time back.
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size),
                      st.st_ctim.tv_sec * kNsPerSecond + st.st_ctim.tv_nsec,
                      st.st_mtim.tv_sec * kNsPerSecond + st.st_mtim.tv_nsec};
}

}  // namespace lumora
