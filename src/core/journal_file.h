#pragma once
// An append-only file of lines that stays below a size: a line that would carry it past
// `max_bytes` first moves the file to "<path>.1" (replacing the older one) and starts a new
// one, so at most one old file is kept. A batch of lines goes out in as few writes as fit.
// Something that is not a regular file (a pipe, /dev/full) is written to as it is and never moved.
//
// Not thread-safe: one thread (the journal's writer) owns it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace lumora {

class JournalFile {
 public:
  JournalFile(std::string path, std::uint64_t max_bytes)
      : path_(std::move(path)), max_bytes_(max_bytes) {}
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Writes whole lines. 0, or the system's error number (the file is then closed and opened
  // anew by the next batch, which may find the disk freed).
  int Append(std::string_view lines);

  const std::string& path() const { return path_; }

 private:
  int Open();
  int Rotate();
  int Write(std::string_view bytes);
  void Close();

  std::string path_;
  std::uint64_t max_bytes_;
  int fd_ = -1;
  bool regular_ = false;
  std::uint64_t size_ = 0;
};

}  // namespace lumora
