#pragma once
// An append-only file of lines that stays below a size: a line that would carry it past
// `max_bytes` first moves the file to "<path>.1" (replacing the older one) and starts a new
// one, so at most one old file is kept. A batch of lines goes out in as few writes as fit.
// Something that is not a regular file (a pipe, /dev/full) is written to as it is and never moved.
// Nothing here waits without end: a pipe with no reader fails to open (ENXIO), and a reader that
// stops reading fails the write (EAGAIN) once kStallLimit has passed without room.
//
// Not thread-safe: one thread (the journal's writer) owns it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace lumora {

class JournalFile {
 public:
  // How long one Append waits for a pipe's reader to make room.
  static constexpr std::chrono::milliseconds kStallLimit{1000};

  JournalFile(std::string path, std::uint64_t max_bytes)
      : path_(std::move(path)), max_bytes_(max_bytes) {}
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Writes whole lines. 0, or the system's error number (the file is then closed and opened
  // anew by the next batch, which may find the disk freed). `kept`, when given, receives how
  // many of the lines went out whole.
  int Append(std::string_view lines, std::size_t* kept = nullptr);

  const std::string& path() const { return path_; }

 private:
  int Open();
  int Rotate();
  // Writes `bytes`, waiting for a pipe's reader until `deadline`; `written` counts what went out.
  int Write(std::string_view bytes, std::chrono::steady_clock::time_point deadline,
            std::size_t& written);
  void Close();

  std::string path_;
  std::uint64_t max_bytes_;
  int fd_ = -1;
  bool regular_ = false;
  std::uint64_t size_ = 0;
};

}  // namespace lumora
