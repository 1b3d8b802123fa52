#pragma once
// What the benchmarks share: each figure is a ratio of the subject's time to a reference's time,
// both timed alternately in the same iterations of the same run (so that a change of load on a
// shared machine hits both). Each is timed twice: by CPU time (the thread's, or the process's
// and its children's when work runs on other threads or processes) and by wall time. On a busy
// machine the CPU time is the honest one: a short task (a memcpy of 1 MB takes 0.03 ms) mostly
// runs within one time slice while a longer one is preempted, which inflates wall-time ratios;
// on an idle machine the two agree. A third figure takes the fastest iteration of each by wall
// time (the ones no other process interrupted). Counters, for a figure NAME: NAME by CPU time,
// wall_NAME by summed wall time, fastest_NAME by the fastest iterations' wall times. Every
// benchmark is repeated (5 times unless --benchmark_repetitions says otherwise) and the table
// printed at the end gives the minimum and the median of each over the repetitions, next to
// the target.

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumora::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

enum class CpuClock {
  kThread,   // the calling thread's CPU time: all the work runs on it
  kProcess,  // every thread of the process, and the child processes waited for
};

inline double CpuSeconds(CpuClock clock) {
  timespec now{};
  clock_gettime(clock == CpuClock::kThread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID,
                &now);
  double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  if (clock == CpuClock::kProcess) {
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    for (const timeval& t : {children.ru_utime, children.ru_stime})
      seconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  }
  return seconds;
}

struct Times {
  double cpu = 0;
  double wall = 0;
  double fastest_wall = 0;  // of one iteration
};

// Sums of the subject's and the references' times over a run, taken in turns: each iteration
// times every one once, starting one further on each time, so that none always finds the
// caches (or the machine's load) as another left them.
class Alternation {
 public:
  explicit Alternation(CpuClock clock = CpuClock::kThread) : clock_(clock) {}

  // Times the subject and the references, rotated; returns the subject's CPU seconds (for
  // State::SetIterationTime).
  double Run(const std::vector<std::function<void()>>& subject_then_references) {
    const std::size_t n = subject_then_references.size();
    totals_.resize(n);
    double subject = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t which = (turn_ + k) % n;
      const double cpu_start = CpuSeconds(clock_);
      const auto wall_start = Clock::now();
      subject_then_references[which]();
      const double wall = Seconds(Clock::now() - wall_start);
      const double cpu = CpuSeconds(clock_) - cpu_start;
      Times& t = totals_[which];
      t.cpu += cpu;
      t.wall += wall;
      t.fastest_wall = turn_ == 0 ? wall : std::min(t.fastest_wall, wall);
      if (which == 0)
        subject = cpu;
    }
    ++turn_;
    return subject;
  }
  Times total(std::size_t which) const { return which < totals_.size() ? totals_[which] : Times{}; }
  // Subject time / time of reference `which` (1 = the first reference), by CPU and wall time.
  double ratio(std::size_t which = 1) const {
    return total(which).cpu > 0 ? total(0).cpu / total(which).cpu : 0;
  }
  double wall_ratio(std::size_t which = 1) const {
    return total(which).wall > 0 ? total(0).wall / total(which).wall : 0;
  }
  double fastest_ratio(std::size_t which = 1) const {
    return total(which).fastest_wall > 0 ? total(0).fastest_wall / total(which).fastest_wall : 0;
  }
  // Puts the ratios against reference `which` into the counters `name`, `wall_` + `name` and
  // `fastest_` + `name`.
  void Report(benchmark::State& state, const std::string& name, std::size_t which = 1) const {
    state.counters[name] = ratio(which);
    state.counters["wall_" + name] = wall_ratio(which);
    state.counters["fastest_" + name] = fastest_ratio(which);
  }

 private:
  CpuClock clock_;
  std::size_t turn_ = 0;
  std::vector<Times> totals_;
};

inline double Minimum(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Registers `name` with the statistics the table needs (min next to the built-in median).
template <typename... Args>
benchmark::internal::Benchmark* Register(const std::string& name, Args&&... args) {
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->ComputeStatistics("min", Minimum)
      ->UseManualTime();
}

// Adds --benchmark_repetitions=5 and --benchmark_display_aggregates_only=true unless the
// command line sets them; call before benchmark::Initialize.
class Arguments {
 public:
  Arguments(int argc, char** argv) {
    bool repetitions = false, display = false;
    for (int i = 0; i < argc; ++i) {
      const std::string arg = argv[i];
      repetitions = repetitions || arg.starts_with("--benchmark_repetitions");
      display = display || arg.starts_with("--benchmark_display_aggregates_only") ||
                arg.starts_with("--benchmark_report_aggregates_only");
      args_.push_back(argv[i]);
    }
    if (!repetitions)
      extra_.push_back("--benchmark_repetitions=5");
    if (!display)
      extra_.push_back("--benchmark_display_aggregates_only=true");
    for (std::string& e : extra_)
      args_.push_back(e.data());
    argc_ = static_cast<int>(args_.size());
    args_.push_back(nullptr);
  }
  int& argc() { return argc_; }
  char** argv() { return args_.data(); }

 private:
  std::vector<std::string> extra_;
  std::vector<char*> args_;
  int argc_ = 0;
};

// The console output, then a table of every figure: min and median over the repetitions (with
// a single repetition, its value twice) of its three ratios. A target is judged on the median
// CPU-time ratio.
class RatioTable : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    std::string reference;
    double target = 0;  // 0: no target, reported only
  };

  // Counter `counter` (and `wall_` + `counter`) of benchmark `name` is reported as a figure
  // against `reference`.
  void Describe(const std::string& name, const std::string& counter, Figure figure) {
    figures_.push_back({{name, counter}, std::move(figure)});
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const std::string name = run.run_name.function_name;
      for (const auto& [counter, value] : run.counters) {
        Values& v = values_[{name, counter}];
        if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
          v.min = v.median = value.value;
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
          v.min = value.value;
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
          v.median = value.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints the table (Markdown); returns the number of targets missed.
  int PrintTable(std::FILE* out = stdout) const {
    int missed = 0;
    std::fprintf(out,
                 "\n| figure | reference | CPU min | CPU median | wall min | wall median |"
                 " fastest wall min | fastest wall median | target |\n"
                 "|---|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const auto& [key, figure] : figures_) {
      const auto found = values_.find(key);
      if (found == values_.end())
        continue;
      std::string columns;
      for (const char* prefix : {"", "wall_", "fastest_"}) {
        const auto v = values_.find({key.first, prefix + key.second});
        char text[64] = "- | -";
        if (v != values_.end())
          std::snprintf(text, sizeof text, "%.2f | %.2f", v->second.min, v->second.median);
        columns += std::string(" ") + text + " |";
      }
      std::string label = key.first;
      if (key.second != "ratio")
        label += " (" + key.second + ")";
      char target[64] = "-";
      if (figure.target > 0) {
        const bool met = found->second.median <= figure.target;
        missed += met ? 0 : 1;
        std::snprintf(target, sizeof target, "<= %.2f %s", figure.target, met ? "met" : "MISSED");
      }
      std::fprintf(out, "| %s | %s |%s %s |\n", label.c_str(), figure.reference.c_str(),
                   columns.c_str(), target);
    }
    return missed;
  }

 private:
  struct Values {
    double min = 0;
    double median = 0;
  };
  std::vector<std::pair<std::pair<std::string, std::string>, Figure>> figures_;
  std::map<std::pair<std::string, std::string>, Values> values_;
};

}  // namespace lumora::bench
