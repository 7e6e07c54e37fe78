#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

#include "candidates/candidate_screen.h"
#include "candidates/candidates.h"
#include "core/threads.h"
#include "core/text.h"

namespace tav {

namespace {

template <class Column>
void Permute(Column& column, const std::vector<int>& order) {
  Column sorted(column.size());
  for (size_t k = 1; k < order.size(); ++k) sorted[k] = column[static_cast<size_t>(order[k])];
  column.swap(sorted);
}

void AppendEntry(LikList& list, ParentPair pair, const CandidateScore& s, double logChoices) {
  list.AddEntry(pair, s.logLik, logChoices, s.codeLength, s.missingOffspringLoci, s.missingParentLoci, s.dropouts,
                s.miscalls);
}

// A failure of one individual; the lowest individual's failure is reported.
struct FirstFailure {
  std::mutex mutex;
  std::atomic<int> stopAt;
  std::exception_ptr error;
  void Record(int individual, std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (individual < stopAt.load()) {
      stopAt.store(individual);
      error = std::move(e);
    }
  }
};

class ListBuilder {
 public:
  ListBuilder(LikListList& lists, const ScoringInputs& in, const DemographicObj& demographic, bool useSex,
              int64_t entryLimit)
      : lists_(lists), in_(in), demo_(demographic), useSex_(useSex), entryLimit_(entryLimit),
        screen_(in, demographic, useSex) {}

  // Scores every founder entry before any list is built, so that a founder
  // of probability 0 is reported for the lowest such individual whatever the
  // thread count and wherever the entry limit would be reached.
  void ScoreFounders() {
    const int n = in_.recoded.individuals;
    founders_.assign(static_cast<size_t>(n) + 1, CandidateScore());
    for (int i = 1; i <= n; ++i) {
      founders_[static_cast<size_t>(i)] = ScoreCandidate(in_, i, 0, 0);
      const int locus = founders_[static_cast<size_t>(i)].zeroLocus;
      if (locus > 0)
        throw ECandidateError("Individual " + IntToStr(i) + " (ID " + IntToStr(demo_.ids[i]) +
                              ") cannot be a founder: an allele at locus " + IntToStr(locus) + " has frequency 0");
    }
  }

  // Builds individuals handed out in increasing order until none is left or
  // a lower individual has failed. The thread given the meter updates it
  // after each individual; a failure of the meter (a stop request) stops
  // every thread and is the failure reported.
  void Work(FirstFailure& failure, ProgressMeter* meter) {
    LikList scratch;
    Scratch singles;
    const int n = in_.recoded.individuals;
    for (;;) {
      const int i = next_.fetch_add(1);
      if (i > n || i >= failure.stopAt.load()) return;
      try {
        BuildOne(i, scratch, singles, meter);
      } catch (...) {
        failure.Record(i, std::current_exception());
      }
      done_.fetch_add(1, std::memory_order_relaxed);
      if (!meter) continue;
      try {
        meter->Update(static_cast<double>(done_.load(std::memory_order_relaxed)) / n);
      } catch (...) {
        failure.Record(0, std::current_exception());
        return;
      }
    }
  }

 private:
  // What one thread reuses from individual to individual.
  struct Scratch {
    std::vector<int32_t> candidates;
    std::vector<uint64_t> counters;
    std::vector<int> singles;
    CandidateScreen::PairScreen pairs;
  };

  void CountEntry() {
    if (entries_.fetch_add(1, std::memory_order_relaxed) + 1 > entryLimit_)
      throw ECandidateError("The candidate parent lists would hold more than " + IntToStr(entryLimit_) +
                            " entries, more than fit in memory: narrow the permissible parent-offspring age "
                            "difference (GE, LE) or lower the error tolerance (Max dropout, Max miscall, Max "
                            "combined per individual)");
  }

  // The candidates the screen cannot reject are scored in the order of a
  // scan over every individual and every pair, so the list is that scan's.
  void BuildOne(int i, LikList& list, Scratch& scratch, ProgressMeter* meter) {
    const CandidateScreen::Window window = screen_.Count(i);
    const int64_t d = window.compatible, f = window.females, m = window.males;
    const int64_t g = d * (d - 1) / 2 - f * (f - 1) / 2 - m * (m - 1) / 2;
    const double logSingle = std::log2(static_cast<double>(d > 0 ? d : 1));
    const double logPair = std::log2(static_cast<double>(g > 0 ? g : 1));

    list.Reset();
    CountEntry();
    AppendEntry(list, ParentPair{0, 0}, founders_[static_cast<size_t>(i)], 0.0);
    std::vector<int>& singles = scratch.singles;
    singles.clear();
    screen_.Singles(i, scratch.candidates, scratch.counters);
    screen_.PreparePairs(i, scratch.pairs);
    for (const int u : scratch.candidates) {
      const CandidateScore s = ScoreCandidate(in_, i, u, 0);
      if (!s.accepted) continue;
      CountEntry();
      AppendEntry(list, ParentPair{u, 0}, s, logSingle);
      singles.push_back(u);
      screen_.AddPairCandidate(i, u, scratch.pairs);
    }
    uint32_t visited = 0;
    for (size_t a = 0; a < singles.size(); ++a) {
      for (size_t b = a + 1; b < singles.size(); ++b) {
        if (meter && ++visited % 65536 == 0) meter->Poll();
        const int u = singles[a], v = singles[b];
        if (!SexCompatible(demo_.sexes[u], demo_.sexes[v], useSex_)) continue;
        if (scratch.pairs.Rejects(a, b)) continue;
        const CandidateScore s = ScoreCandidate(in_, i, u, v);
        if (!s.accepted) continue;
        CountEntry();
        AppendEntry(list, ParentPair{u, v}, s, logPair);
      }
    }
    SortCandidateList(list, false);
    lists_[i] = list;  // a copy of exactly the list's size; the scratch keeps its capacity
  }

  LikListList& lists_;
  const ScoringInputs& in_;
  const DemographicObj& demo_;
  const bool useSex_;
  const int64_t entryLimit_;
  const CandidateScreen screen_;
  std::vector<CandidateScore> founders_;
  std::atomic<int> next_{1};
  std::atomic<int> done_{0};
  std::atomic<int64_t> entries_{0};
};

}  // namespace

void SortCandidateList(LikList& list, bool byAdjusted) {
  const RealArray& key = byAdjusted ? list.adjustedLogLik : list.logLik;
  const int m = Count(key);
  std::vector<int> order(static_cast<size_t>(m) + 1);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin() + 1, order.end(), [&](int a, int b) { return key[a] > key[b]; });
  bool unchanged = true;
  for (int k = 1; k <= m && unchanged; ++k) unchanged = order[k] == k;
  if (unchanged) return;
  list.ForEachColumn([&order](auto& column) { Permute(column, order); });
}

int64_t CandidateEntryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  const int64_t physical = pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : (int64_t{1} << 32);
  return physical / 2 / LikList::EntryBytes();
}

void BuildCandidateLists(LikListList& lists, const frequency_list_list& T, const dna_type& recoded,
                         const DemographicObj& demographic, bool useSex, const frequency_list& freq,
                         const CandidateOptions& options) {
  const int n = recoded.individuals;
  lists.clear();
  const ScoringInputs in{T, recoded, freq, options.errors, options.useMissingAlleleCode};
  ListBuilder builder(lists, in, demographic, useSex,
                      options.entryLimit > 0 ? options.entryLimit : CandidateEntryLimit());
  builder.ScoreFounders();
  lists.assign(static_cast<size_t>(n) + 1, LikList());
  FirstFailure failure;
  failure.stopAt.store(n + 1);
  const int threads = ThreadCount(options.threads, n);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back([&] { builder.Work(failure, nullptr); });
  builder.Work(failure, options.meter);
  for (auto& th : pool) th.join();
  if (failure.error) {
    lists.clear();
    std::rethrow_exception(failure.error);
  }
}

}  // namespace tav
