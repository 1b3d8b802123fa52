#include "core/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lumora {

JournalFile::~JournalFile() {
  Close();
}

void JournalFile::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

int JournalFile::Open() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    return errno;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    Close();
    return error;
  }
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  return 0;
}

int JournalFile::Rotate() {
  Close();
  const std::string old = path_ + ".1";
  if (std::rename(path_.c_str(), old.c_str()) != 0)
    return errno;
  return Open();
}

int JournalFile::Append(std::string_view lines) {
  if (lines.empty())
    return 0;
  if (fd_ < 0) {
    if (const int error = Open(); error != 0)
      return error;
  }
  if (regular_ && size_ > 0 && size_ + lines.size() > max_bytes_) {
    if (const int error = Rotate(); error != 0) {
      Close();
      return error;
    }
  }
  while (!lines.empty()) {
    const ssize_t n = ::write(fd_, lines.data(), lines.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      Close();
      return error;
    }
    lines.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return 0;
}

}  // namespace lumora
