/*
 * Writes served records as one JSON object per line, from a thread of its own, so that serving
 * does not wait for the disk. Queue adds to a vector under the mutex; WriterMain swaps that vector
 * out, then formats and appends it without the lock. The loss count and the first failure are
 * shared by both sides and guarded by the same mutex. After a stop request the writer still
 * empties the queue before it ends.
 */
#include "serving/served_journal.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/journal_file.h"

namespace lumora {

std::string IsoUtcMicros(std::chrono::system_clock::time_point time) {
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  using std::chrono::seconds;
  const auto since_epoch = duration_cast<microseconds>(time.time_since_epoch());
  auto whole = duration_cast<seconds>(since_epoch);
  auto micros = (since_epoch - whole).count();
  // The cast rounds toward zero, so a time before 1970 leaves a negative rest: -0.25 s gives 0 s
  // and -250000, which becomes -1 s and 750000 and prints as 23:59:59.750000.
  if (micros < 0) {
    whole -= seconds(1);
    micros += 1'000'000;
  }
  const std::time_t t = static_cast<std::time_t>(whole.count());
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(micros));
  return text;
}

std::string JournalLine(const ServedRecord& record) {
  nlohmann::ordered_json line;
  line["time"] = IsoUtcMicros(record.time);
  line["board"] = record.board;
  line["task_id"] = record.task_id;
  line["image_id"] = record.image_id;
  // Request 0 means there is nothing to record, so the field is left out, as are the unset picture
  // fields below.
  if (record.request != 0)
    line["request"] = record.request;
  line["source"] = {{"type", record.source_type}, {"name", record.source}};
  nlohmann::ordered_json pictures = nlohmann::ordered_json::array();
  for (const ServedPicture& picture : record.pictures) {
    nlohmann::ordered_json p;
    p["image_id"] = picture.image_id;
    if (picture.list_index)
      p["list_index"] = *picture.list_index;
    if (!picture.file.empty())
      p["file"] = picture.file;
    if (picture.frame)
      p["frame"] = *picture.frame;
    if (picture.time_us)
      p["time_us"] = *picture.time_us;
    if (picture.sequence)
      p["sequence"] = *picture.sequence;
    p["result"] = picture.result;
    pictures.push_back(std::move(p));
  }
  line["pictures"] = std::move(pictures);
  line["status"] = record.status;
  line["error"] = record.error;
  line["latency_us"] = record.latency_us;
  // Paths are bytes the file system gave us; a name that is not UTF-8 is written with the
  // replacement character rather than refused.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ServedJournal::ServedJournal(std::string path, std::uint64_t max_bytes)
    : path_(std::move(path)),
      writer_([this, max_bytes](std::stop_token stop) { WriterMain(stop, max_bytes); }) {}

ServedJournal::~ServedJournal() {
  writer_.request_stop();
  queued_.notify_all();
}

void ServedJournal::Queue(ServedRecord record) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // A full queue drops the new record instead of making the caller wait. The failure is stored
    // with error 0, as no write failed, and an earlier failure is kept.
    if (queue_.size() >= kMaxQueued) {
      ++lost_;
      if (!failure_)
        failure_ = JournalFailure{path_, 0};
      return;
    }
    queue_.push_back(std::move(record));
    // Testing for equality wakes the writer once, when the batch fills up; a smaller batch waits
    // for the period to run out.
    wake = queue_.size() == kBatchRecords;
  }
  if (wake)
    queued_.notify_one();
}

std::uint64_t ServedJournal::lost() {
  std::lock_guard lock(mutex_);
  return lost_;
}

// Hands out the first failure once; later calls return nothing, while lost() goes on counting.
std::optional<JournalFailure> ServedJournal::TakeFailure() {
  std::lock_guard lock(mutex_);
  if (!failure_ || failure_taken_)
    return std::nullopt;
  failure_taken_ = true;
  return failure_;
}

void ServedJournal::WriterMain(std::stop_token stop, std::uint64_t max_bytes) {
  // A pipe whose reader has gone fails the write (EPIPE) instead of ending the program.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // The mask covers this thread only; other threads keep their own handling of the signal.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  JournalFile file(path_, max_bytes);
  std::vector<ServedRecord> batch;
  std::string lines;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Wakes on a full batch, a stop request or the end of the period. Once stop is requested it
      // no longer blocks, so the loop runs on until the queue is empty.
      queued_.wait_for(lock, stop, kBatchPeriod, [this] { return queue_.size() >= kBatchRecords; });
      if (queue_.empty()) {
        if (stop.stop_requested())
          return;  // stopped with nothing left to write
        continue;
      }
      // The batch is empty at this point, so the swap empties the queue and hands it the old
      // buffer for reuse.
      batch.swap(queue_);
    }
    lines.clear();
    for (const ServedRecord& record : batch) {
      lines += JournalLine(record);
      lines += '\n';
    }
    std::size_t kept = 0;
    const int error = file.Append(lines, &kept);
    // If 60 of 64 records were kept, the loss count grows by 4.
    if (kept < batch.size()) {
      std::lock_guard lock(mutex_);
      lost_ += batch.size() - kept;
      if (!failure_)
        failure_ = JournalFailure{path_, error};
    }
    batch.clear();
  }
}

}  // namespace lumora
