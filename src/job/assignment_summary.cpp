/*
 * Tallies the parent pairs of every individual over the samples in a job's text file and appends
 * the tallies to the memo. The file runs sample by sample, and within a sample individual by
 * individual with one line for each parent. Reading finishes and the file is closed before the
 * first memo line is written, so a failed read leaves the memo as it was.
 */
#include "core/files.h"
#include "core/text.h"
#include "core/text_reader.h"
#include "job/job.h"

namespace tav {

namespace {

// The distinct parent pairs of one individual, in order of first occurrence.
struct PairCounts {
  // Element 0 of both lists is unused, and counts[k] belongs to pairs[k].
  PairArray pairs{IntPair{}};
  IntegerArray counts{0};
  void Add(int32_t a, int32_t b) {
    // Parent order does not matter: 7, 3 and 3, 7 both count as the pair 3, 7.
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    for (int k = 1; k <= Count(pairs); ++k) {
      if (pairs[k].first == lo && pairs[k].second == hi) {
        counts[k] += 1;
        return;
      }
    }
    Append(pairs, IntPair{lo, hi});
    Append(counts, 1);
  }
};

int32_t ReadInteger(TextLineReader& reader, std::string& line, const std::string& path) {
  if (!reader.ReadLine(line)) throw EInvalidInt("The file " + path + " ends before all samples were read");
  return StrToInt(line);
}

// The counts of the pairs of every individual; opened is set once the file is open.
std::vector<PairCounts> CountAssignments(const std::string& path, int N, int S, bool& opened, ProgressMeter* meter) {
  TextLineReader reader(path);
  // Reached only when the constructor did not throw, so the caller can tell a failed open from a
  // failed read.
  opened = true;
  std::vector<PairCounts> counts(static_cast<size_t>(N > 0 ? N : 0) + 1);
  std::string line;
  for (int s = 1; s <= S; ++s) {
    for (int k = 1; k <= N; ++k) {
      const int32_t a = ReadInteger(reader, line, path);
      const int32_t b = ReadInteger(reader, line, path);
      counts[static_cast<size_t>(k)].Add(a, b);
    }
    // S is at least 1 inside this loop, so the fraction is defined and ends at 1.
    if (meter) meter->Update(static_cast<double>(s) / S);
  }
  reader.Close();
  return counts;
}

void AppendSummary(const std::vector<PairCounts>& counts, int S, Memo& memo) {
  memo.Append("");
  memo.Append("Marginal probabilities of parent assignment:");
  memo.Append("");
  const std::string total = IntToStr(S);
  for (size_t j = 1; j < counts.size(); ++j) {
    memo.Append("Offspring " + IntToStr(static_cast<long long>(j)) + " - ");
    const PairCounts& c = counts[j];
    // The count is shown over the number of samples without reduction, such as 5/10.
    for (int k = 1; k <= Count(c.pairs); ++k)
      memo.Append("   " + IntToStr(c.pairs[k].first) + " - " + IntToStr(c.pairs[k].second) + " Freq " +
                  IntToStr(c.counts[k]) + "/" + total);
  }
  memo.Append("");
}

}  // namespace

void WriteParentAssignmentSummary(const std::string& jobName, int N, int S, Memo& memo,
                                  const std::function<void()>& refreshCurrentDirectory, ProgressMeter* meter) {
  RefreshOnceOpened(refreshCurrentDirectory, [&](bool& opened) {
    const std::vector<PairCounts> counts = CountAssignments(jobName + "_COM" + ".txt", N, S, opened, meter);
    AppendSummary(counts, S, memo);
  });
}

}  // namespace tav
