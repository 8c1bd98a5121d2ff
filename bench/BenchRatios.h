#pragma once
// Ratios of a benchmark to the bare operation it is measured against, both
// run in the same process. A file declares its pairs once at namespace scope:
//
//   const bool kPairs = qmbench::measureAgainst("BM_Table", "BM_FlatTable", 2.0);
//
// and the run ends with a table of each pair's ratios of real and CPU time,
// from the medians when the run has repetitions (--benchmark_repetitions=5), from the
// single runs otherwise.
#include <benchmark/benchmark.h>

namespace qmbench {

// Registers the pair; `goal` is the ratio the subject should stay within
// (0 for none). Returns true, for use in a namespace-scope initialiser.
bool measureAgainst(const char* subject, const char* anchor, double goal);

// For a benchmark that runs its subject and its anchor in turn, one after
// the other in every iteration (on a machine whose speed drifts, both then
// meet the same drifts): the benchmark keeps both sides' times in an
// Alternation and hands them to the report with Alternation::report; the
// table then gives its ratios under the two labels.
bool measureInTurns(const char* benchmark, const char* subjectLabel, const char* anchorLabel, double goal);

// The times of the two sides of a benchmark measured in turns: each side is
// timed from begin() to end() (real time, and the CPU time of the calling
// thread).
class Alternation {
 public:
  void beginSubject() { begin(); }
  void endSubject() { end(subject_); }
  void beginAnchor() { begin(); }
  void endAnchor() { end(anchor_); }
  // Sets the benchmark's counters the table reads: each side's real and CPU
  // time per iteration, in milliseconds.
  void report(benchmark::State& state) const;

 private:
  struct Sum {
    double real = 0, cpu = 0;
  };
  void begin();
  void end(Sum& sum) const;
  double realStart_ = 0, cpuStart_ = 0;
  Sum subject_, anchor_;
};

// The benchmark's loop over both sides in turns, the anchor first in every
// iteration, with the times handed to the report.
template <class Subject, class Anchor>
void runInTurns(benchmark::State& state, Subject&& subject, Anchor&& anchor) {
  Alternation turns;
  for (auto _ : state) {
    turns.beginAnchor();
    anchor();
    turns.endAnchor();
    turns.beginSubject();
    subject();
    turns.endSubject();
  }
  turns.report(state);
}

}  // namespace qmbench
