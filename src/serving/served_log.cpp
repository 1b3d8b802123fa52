/*
 * Keeps running figures on answered signals and builds one journal record for each. The record is
 * gathered from a signal's arrival to its answer, then moved into the journal's queue. Count,
 * answer times and last answer are kept even without a journal.
 */
#include "serving/served_log.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumora {

void ServedLog::Begin(Clock::time_point arrived, std::int32_t task_id, std::int32_t image_id,
                      std::int32_t request) {
  arrived_ = arrived == Clock::time_point{} ? Clock::now() : arrived;
  task_id_ = task_id;
  if (!journal_)
    return;
  // Starts from an empty record, so pictures noted for a signal that was never answered cannot
  // slip into this one.
  pending_ = ServedRecord{};
  pending_.task_id = task_id;
  pending_.image_id = image_id;
  pending_.request = request;
}

void ServedLog::Picture(ServedPicture picture) {
  if (journal_)
    pending_.pictures.push_back(std::move(picture));
}

void ServedLog::Answered(std::int32_t board, std::string source_type, std::string source,
                         std::int32_t status, std::int32_t error) {
  const Clock::time_point now = Clock::now();
  ++answered_;
  recent_.push_back(now);
  Forget(now);
  last_ = LastAnswer{task_id_, status, error};
  if (!journal_)
    return;
  // Wall-clock time is for the reader of the journal; latency comes from the steady clock, which
  // clock changes do not touch.
  pending_.time = std::chrono::system_clock::now();
  pending_.board = board;
  pending_.source_type = std::move(source_type);
  pending_.source = std::move(source);
  pending_.status = status;
  pending_.error = error;
  pending_.latency_us =
      std::chrono::duration_cast<std::chrono::microseconds>(now - arrived_).count();
  journal_->Queue(std::move(pending_));
  pending_ = ServedRecord{};
  if (auto failure = journal_->TakeFailure(); failure && report_) {
    const std::string cause =
        failure->error != 0 ? std::strerror(failure->error) : std::string("its writer fell behind");
    report_("Journal " + failure->path + ": " + cause +
            " (serving goes on; records not written are counted in the status)");
  }
}

void ServedLog::Forget(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() > kRateWindow)
    recent_.pop_front();
}

// Checks ages again because Forget runs only when an answer is logged. Twenty answers in a run 4
// seconds old give 5.0; over a full window they give 2.0.
double ServedLog::AnswersPerSecond(Clock::time_point now) const {
  std::size_t count = 0;
  for (auto it = recent_.rbegin(); it != recent_.rend() && now - *it <= kRateWindow; ++it)
    ++count;
  const double span =
      std::chrono::duration<double>(std::min<Clock::duration>(now - started_, kRateWindow)).count();
  return span > 0 ? static_cast<double>(count) / span : 0.0;
}

}  // namespace lumora
