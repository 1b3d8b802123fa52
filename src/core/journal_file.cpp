#include "core/journal_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // Non-blocking, so that a pipe without a reader fails at once instead of holding the writer.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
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

int JournalFile::Write(std::string_view bytes, std::chrono::steady_clock::time_point deadline,
                       std::size_t& written) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN) {  // a pipe whose reader is behind: wait for room, not forever
      // Rounded up: the write gives up only once the whole limit has passed.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        Close();
        return EAGAIN;
      }
      // Room, the reader gone, a signal or the time up: the next round tells which.
      pollfd room{fd_, POLLOUT, 0};
      ::poll(&room, 1, static_cast<int>(left.count()));
      continue;
    }
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      Close();
      return error;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written += static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int JournalFile::Append(std::string_view lines, std::size_t* kept) {
  const auto deadline = std::chrono::steady_clock::now() + kStallLimit;
  const std::string_view all = lines;
  std::size_t written = 0;
  // Whole lines among the bytes that went out; a line cut short by a failure is not kept.
  const auto count_kept = [&] {
    if (kept != nullptr)
      *kept = static_cast<std::size_t>(
          std::count(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(written), '\n'));
  };
  while (!lines.empty()) {
    if (fd_ < 0) {
      if (const int error = Open(); error != 0) {
        count_kept();
        return error;
      }
    }
    // As many whole lines as fit below the size, in one write; a line larger than the whole
    // file is written alone into a file of its own.
    std::size_t take = 0;
    while (take < lines.size()) {
      std::size_t end = lines.find('\n', take);
      end = end == std::string_view::npos ? lines.size() : end + 1;
      if (regular_ && size_ + end > max_bytes_ && (take > 0 || size_ > 0))
        break;
      // A pipe takes at most PIPE_BUF bytes whole or not at all: a reader that stops never
      // leaves it a line cut short (but for a line longer than that).
      if (!regular_ && end > PIPE_BUF && take > 0)
        break;
      take = end;
    }
    if (take == 0) {
      if (const int error = Rotate(); error != 0) {
        Close();
        count_kept();
        return error;
      }
      continue;
    }
    if (const int error = Write(lines.substr(0, take), deadline, written); error != 0) {
      count_kept();
      return error;
    }
    lines.remove_prefix(take);
  }
  count_kept();
  return 0;
}

}  // namespace lumora
