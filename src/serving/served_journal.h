#pragma once
// The served-picture journal: one line of JSON per answered task signal, naming the pictures
// each board image received, so that a task's result can be traced back to its input.
//
// Threads: Queue and TakeFailure run in a serving turn; the journal's own writer thread
// formats the records and writes them in batches (every kBatchPeriod, or sooner when
// kBatchRecords wait), so the answer never waits for the disk.
// The queue (under `mutex_`) is the only state the two share. A writer that cannot write (an
// unwritable path, a full disk) drops what it had and keeps trying with the next batch; the
// first failure is handed to the serve once, through TakeFailure.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumora {

// One board image's picture. Which of the optional fields are set depends on the source.
struct ServedPicture {
  std::int32_t image_id = 0;
  std::int32_t result = 0;                 // the write's result (0 written)
  std::optional<std::int32_t> list_index;  // image list or folder
  std::string file;                        // image list or folder: the picture's path
  std::optional<std::int64_t> frame;       // movie: frame number
  std::optional<std::int64_t> time_us;     // movie: the frame's time stamp
  std::optional<std::uint64_t> sequence;   // camera: the capture's sequence number
};

struct ServedRecord {
  std::chrono::system_clock::time_point time;  // the answer
  std::int32_t board = 0;
  std::int32_t task_id = 0;
  std::int32_t image_id = 0;
  std::int32_t request = 0;  // 1: the board asked the tool to close
  std::string source_type;   // "camera", "movie", "list", "folder" or "none"
  std::string source;        // the path, or the camera's name
  std::vector<ServedPicture> pictures;
  std::int32_t status = 0;
  std::int32_t error = 0;
  std::int64_t latency_us = 0;  // from the signal's arrival to the answer
};

// "2026-12-15T23:52:01.123456Z"
std::string IsoUtcMicros(std::chrono::system_clock::time_point time);
// The record as one line of JSON, without the line feed.
std::string JournalLine(const ServedRecord& record);

struct JournalFailure {
  std::string path;
  int error = 0;  // the system's error number; 0 when records were lost without one
};

class ServedJournal {
 public:
  // Records waiting beyond this are dropped (and counted as lost) rather than held.
  static constexpr std::size_t kMaxQueued = 65536;
  // The writer wakes this often, or when this many records wait; the serve path thus wakes
  // nobody for most records.
  static constexpr std::chrono::milliseconds kBatchPeriod{100};
  static constexpr std::size_t kBatchRecords = 256;

  ServedJournal(std::string path, std::uint64_t max_bytes);
  // Writes what is queued, then ends the writer.
  ~ServedJournal();
  ServedJournal(const ServedJournal&) = delete;
  ServedJournal& operator=(const ServedJournal&) = delete;

  void Queue(ServedRecord record);
  // The first failure, once; nothing afterwards. Records that could not be kept (a full queue,
  // a failed or stalled write) are a failure too.
  std::optional<JournalFailure> TakeFailure();
  // Records queued that did not reach the file whole, over the journal's life.
  std::uint64_t lost();
  const std::string& path() const { return path_; }

 private:
  void WriterMain(std::stop_token stop, std::uint64_t max_bytes);

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable_any queued_;
  // --- Under mutex_.
  std::vector<ServedRecord> queue_;
  std::optional<JournalFailure> failure_;
  bool failure_taken_ = false;
  std::uint64_t lost_ = 0;
  // ---
  std::jthread writer_;  // last: it starts when everything above exists
};

}  // namespace lumora
