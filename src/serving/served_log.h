#pragma once
// What the stand-by service remembers of the signals it answered: how many, how many in the
// last ten seconds, the last answer, and (when a journal is set) the pictures each one got.
// The serve path calls Begin when a signal arrives, Picture at each write and Answered right
// after the answer went out; Answered queues one journal record and returns.
//
// Threads: the thread that serves (the journal's writer thread is the journal's own).

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serving/served_journal.h"

namespace lumora {

struct LastAnswer {
  std::int32_t task_id = 0;
  std::int32_t status = 0;
  std::int32_t error = 0;
};

class ServedLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kRateWindow{10};

  // `journal` may be null (no journal). `report` receives the journal's first failure, once.
  ServedLog(std::unique_ptr<ServedJournal> journal, std::function<void(const std::string&)> report)
      : journal_(std::move(journal)), report_(std::move(report)) {}

  bool journaling() const { return journal_ != nullptr; }
  // The journal's file, empty when there is none.
  std::string journal_path() const { return journal_ ? journal_->path() : std::string(); }
  // Records the journal could not keep.
  std::uint64_t journal_lost() const { return journal_ ? journal_->lost() : 0; }

  // A signal that will be answered; `arrived` is when the listener saw it (a default time point:
  // now).
  void Begin(Clock::time_point arrived, std::int32_t task_id, std::int32_t image_id,
             std::int32_t request);
  // A picture written (or tried) for this signal; kept only while journaling.
  void Picture(ServedPicture picture);
  // The answer went out. `board`, `source_type` and `source` describe what served it.
  void Answered(std::int32_t board, std::string source_type, std::string source,
                std::int32_t status, std::int32_t error);

  std::uint64_t answered() const { return answered_; }
  // Answers per second over the last kRateWindow (fewer seconds while the run is younger).
  double AnswersPerSecond(Clock::time_point now) const;
  const std::optional<LastAnswer>& last_answer() const { return last_; }

 private:
  void Forget(Clock::time_point now);

  std::unique_ptr<ServedJournal> journal_;
  std::function<void(const std::string&)> report_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point arrived_;
  std::int32_t task_id_ = 0;
  ServedRecord pending_;
  std::uint64_t answered_ = 0;
  std::deque<Clock::time_point> recent_;  // answers within kRateWindow
  std::optional<LastAnswer> last_;
};

}  // namespace lumora
