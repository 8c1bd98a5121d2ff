#pragma once
// Ratios of a benchmark to the bare operation it is measured against, both
// run in the same process. A file declares its pairs once at namespace scope:
//
//   const bool kPairs = qmbench::measureAgainst("BM_Table", "BM_FlatTable", 2.0);
//
// and the run ends with a table of each pair's ratios of real and CPU time,
// from the medians when the run has repetitions (--benchmark_repetitions=5), from the
// single runs otherwise.
namespace qmbench {

// Registers the pair; `goal` is the ratio the subject should stay within
// (0 for none). Returns true, for use in a namespace-scope initialiser.
bool measureAgainst(const char* subject, const char* anchor, double goal);

}  // namespace qmbench
