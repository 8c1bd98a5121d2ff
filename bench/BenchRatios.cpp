/*
 * Gathers benchmark times during a run and prints their ratios at the end. Registration calls fill
 * two lists before main starts; main then runs the benchmarks through RatioReporter, which files
 * each result under its benchmark's name, and printRatios looks the listed names up there. For
 * benchmarks measured in turns, Alternation sums both sides' times and passes them through the
 * state's counters, which the reporter reads back by the same keys.
 */
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace qmbench {
namespace {

struct Pair {
  std::string subject, anchor;
  double goal;
};

// Built on first call, because namespace-scope initialisers in other source files add to it and
// their order against this file's is not fixed. inTurns() follows the same pattern.
std::vector<Pair>& pairs() {
  static std::vector<Pair> all;
  return all;
}

// Benchmarks whose sides are measured in turns, with their labels.
struct InTurns {
  std::string benchmark, subject, anchor;
  double goal;
};

std::vector<InTurns>& inTurns() {
  static std::vector<InTurns> all;
  return all;
}

const char* const kSubjectReal = "subject_real_ms";
const char* const kSubjectCpu = "subject_cpu_ms";
const char* const kAnchorReal = "anchor_real_ms";
const char* const kAnchorCpu = "anchor_cpu_ms";

double realSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts only the calling thread, so time spent asleep or in other threads is left out.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Real and CPU time of one iteration, in seconds.
struct Times {
  double real = 0, cpu = 0;
};

// The console's report, keeping each benchmark's times per iteration: the
// medians of its repetitions, else its single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A benchmark that reported an error leaves no record, so its rows drop out of the table.
      if (run.error_occurred) continue;
      // The multiplier is units per second: 2.5 ms with a multiplier of 1e3 is stored as 0.0025 s.
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      // Counters hold milliseconds and become seconds here. A missing one reads as 0, which marks
      // a benchmark not measured in turns.
      const auto counter = [&run](const char* key) {
        auto it = run.counters.find(key);
        return it == run.counters.end() ? 0.0 : static_cast<double>(it->second) / 1e3;
      };
      const Record record{{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit},
                          {counter(kSubjectReal), counter(kSubjectCpu)},
                          {counter(kAnchorReal), counter(kAnchorCpu)}};
      // This name carries no arguments, so runs of one function with different arguments share a
      // record and the last one stays.
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = record;
      else if (run.run_type == Run::RT_Iteration)
        singles_[name] = record;
    }
  }

  void printRatios() const {
    // Real time counts what waits on the disk; CPU time is steadier for
    // work that waits on nothing when the machine is busy.
    bool header = false;
    const auto row = [&header](const std::string& subjectName, const std::string& anchorName, const Times& subject,
                               const Times& anchor, double goal) {
      // Avoids dividing by zero, and skips in-turns entries whose counters were never set. The
      // header waits for the first row that passes.
      if (anchor.real <= 0 || anchor.cpu <= 0) return;
      if (!header) {
        std::printf("\n%-26s %-26s %9s %9s %7s %9s %9s %7s %6s\n", "benchmark", "against", "real (ms)", "anchor",
                    "ratio", "cpu (ms)", "anchor", "ratio", "goal");
        header = true;
      }
      // A subject of 3 ms against an anchor of 2 ms prints as 1.50x.
      const double real = subject.real / anchor.real, cpu = subject.cpu / anchor.cpu;
      std::printf("%-26s %-26s %9.3f %9.3f %6.2fx %9.3f %9.3f %6.2fx", subjectName.c_str(), anchorName.c_str(),
                  subject.real * 1e3, anchor.real * 1e3, real, subject.cpu * 1e3, anchor.cpu * 1e3, cpu);
      // The goal is only printed beside the ratios; exceeding it does not change the exit status.
      if (goal > 0)
        std::printf(" %5.1fx\n", goal);
      else
        std::printf("\n");
    };
    for (const Pair& p : pairs()) {
      const Record* subject = recordOf(p.subject);
      const Record* anchor = recordOf(p.anchor);
      // Both sides must have run, so a filter that leaves one out also removes the row.
      if (subject && anchor) row(p.subject, p.anchor, subject->own, anchor->own, p.goal);
    }
    for (const InTurns& t : inTurns())
      if (const Record* r = recordOf(t.benchmark)) row(t.subject, t.anchor, r->subject, r->anchor, t.goal);
  }

 private:
  // A benchmark's own times, and the two sides' times of one measured in
  // turns (zero for the others).
  struct Record {
    Times own, subject, anchor;
  };
  // Prefers the median when the run had repetitions; null means the name has no record.
  const Record* recordOf(const std::string& name) const {
    auto m = medians_.find(name);
    if (m != medians_.end()) return &m->second;
    auto s = singles_.find(name);
    return s == singles_.end() ? nullptr : &s->second;
  }
  std::map<std::string, Record> medians_;
  std::map<std::string, Record> singles_;
};

}  // namespace

// The names are copied into strings, so callers may pass temporary text. Returning true also keeps
// a chain of && registrations going.
bool measureAgainst(const char* subject, const char* anchor, double goal) {
  pairs().push_back({subject, anchor, goal});
  return true;
}

bool measureInTurns(const char* benchmark, const char* subjectLabel, const char* anchorLabel, double goal) {
  inTurns().push_back({benchmark, subjectLabel, anchorLabel, goal});
  return true;
}

// Both sides share these start fields, so their timed spans must not overlap or nest.
void Alternation::begin() {
  realStart_ = realSeconds();
  cpuStart_ = threadCpuSeconds();
}

// Reads the clocks in the reverse order of begin(), so the real-time span encloses the CPU span.
void Alternation::end(Sum& sum) const {
  sum.cpu += threadCpuSeconds() - cpuStart_;
  sum.real += realSeconds() - realStart_;
}

// Call after the loop, when the iteration count is final: 0.05 s over 10 iterations gives 5 ms.
void Alternation::report(benchmark::State& state) const {
  const double n = static_cast<double>(state.iterations());
  if (n <= 0) return;
  state.counters[kSubjectReal] = subject_.real / n * 1e3;
  state.counters[kSubjectCpu] = subject_.cpu / n * 1e3;
  state.counters[kAnchorReal] = anchor_.real / n * 1e3;
  state.counters[kAnchorCpu] = anchor_.cpu / n * 1e3;
}

}  // namespace qmbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so anything left here is a mistake and
  // ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qmbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
