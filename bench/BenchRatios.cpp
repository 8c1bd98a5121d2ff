#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qmbench {
namespace {

struct Pair {
  std::string subject, anchor;
  double goal;
};

std::vector<Pair>& pairs() {
  static std::vector<Pair> all;
  return all;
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
      if (run.error_occurred) continue;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      const Times times{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = times;
      else if (run.run_type == Run::RT_Iteration)
        singles_[name] = times;
    }
  }

  void printRatios() const {
    // Real time counts what waits on the disk; CPU time is steadier for
    // work that waits on nothing when the machine is busy.
    bool header = false;
    for (const Pair& p : pairs()) {
      const Times* subject = timesOf(p.subject);
      const Times* anchor = timesOf(p.anchor);
      if (!subject || !anchor || anchor->real <= 0 || anchor->cpu <= 0) continue;
      if (!header) {
        std::printf("\n%-26s %-26s %9s %9s %7s %9s %9s %7s %6s\n", "benchmark", "against", "real (ms)", "anchor",
                    "ratio", "cpu (ms)", "anchor", "ratio", "goal");
        header = true;
      }
      const double real = subject->real / anchor->real, cpu = subject->cpu / anchor->cpu;
      std::printf("%-26s %-26s %9.3f %9.3f %6.2fx %9.3f %9.3f %6.2fx", p.subject.c_str(), p.anchor.c_str(),
                  subject->real * 1e3, anchor->real * 1e3, real, subject->cpu * 1e3, anchor->cpu * 1e3, cpu);
      if (p.goal > 0)
        std::printf(" %5.1fx\n", p.goal);
      else
        std::printf("\n");
    }
  }

 private:
  const Times* timesOf(const std::string& name) const {
    auto m = medians_.find(name);
    if (m != medians_.end()) return &m->second;
    auto s = singles_.find(name);
    return s == singles_.end() ? nullptr : &s->second;
  }
  std::map<std::string, Times> medians_;
  std::map<std::string, Times> singles_;
};

}  // namespace

bool measureAgainst(const char* subject, const char* anchor, double goal) {
  pairs().push_back({subject, anchor, goal});
  return true;
}

}  // namespace qmbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qmbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
