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

int JournalFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      Close();
      return error;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int JournalFile::Append(std::string_view lines) {
  while (!lines.empty()) {
    if (fd_ < 0) {
      if (const int error = Open(); error != 0)
        return error;
    }
    // As many whole lines as fit below the size, in one write; a line larger than the whole
    // file is written alone into a file of its own.
    std::size_t take = 0;
    while (take < lines.size()) {
      std::size_t end = lines.find('\n', take);
      end = end == std::string_view::npos ? lines.size() : end + 1;
      if (regular_ && size_ + end > max_bytes_ && (take > 0 || size_ > 0))
        break;
      take = end;
    }
    if (take == 0) {
      if (const int error = Rotate(); error != 0) {
        Close();
        return error;
      }
      continue;
    }
    if (const int error = Write(lines.substr(0, take)); error != 0)
      return error;
    lines.remove_prefix(take);
  }
  return 0;
}

}  // namespace lumora
