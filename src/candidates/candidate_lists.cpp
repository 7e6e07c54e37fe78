#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>

#include "candidates/candidate_screen.h"
#include "candidates/candidates.h"
#include "candidates/snp_panel.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/threads.h"

namespace tav {

namespace {

// The indices 1..m of key in the stable order of descending key; entry 0 is 0.
void DescendingOrder(const RealArray& key, std::vector<int>& order) {
  order.resize(key.size());
  std::iota(order.begin(), order.end(), 0);
  if (order.size() > 2) std::stable_sort(order.begin() + 1, order.end(), [&](int a, int b) { return key[a] > key[b]; });
}

bool IsIdentity(const std::vector<int>& order) {
  for (size_t k = 1; k < order.size(); ++k)
    if (order[k] != static_cast<int>(k)) return false;
  return true;
}

// to := a zero element 0, then from's elements order[1], order[2], ..; to is
// allocated at exactly that size.
template <class Column>
void Gather(Column& to, const Column& from, const std::vector<int>& order) {
  Column gathered(order.size());
  for (size_t k = 1; k < order.size(); ++k) gathered[k] = from[static_cast<size_t>(order[k])];
  to.swap(gathered);
}

// Every column of to := the entries of from in the given order.
void GatherColumns(LikList& to, const LikList& from, const std::vector<int>& order) {
  auto target = LikList::ColumnsOf(to);
  const auto source = LikList::ColumnsOf(from);
  [&]<size_t... I>(std::index_sequence<I...>) { (Gather(std::get<I>(target), std::get<I>(source), order), ...); }
  (std::make_index_sequence<std::tuple_size_v<decltype(target)>>{});
  to.spareReal = from.spareReal;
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

// Bytes a thread holds while it builds one list of m entries, beyond the
// list it leaves: the scratch columns (grown by doubling), the sort's order
// and the stable sort's buffer (an int each), the column being gathered (a
// double at most).
int64_t InFlightBytesPerEntry() { return 2 * LikList::EntryBytes() + 2 * 4 + 8; }

std::string TooManyEntries(int64_t limit) {
  return "The candidate parent lists would hold more than " + IntToStr(limit) +
         " entries, more than fit in memory: narrow the permissible parent-offspring age difference (GE, LE) or "
         "lower the error tolerance (Max dropout, Max miscall, Max combined per individual)";
}

// Two passes over the individuals, each on several threads: the first finds
// every individual's accepted single parents, which bound its list from
// below (1 + s entries) and above (1 + s + its sex-compatible pairs); the
// memory is checked against those bounds before any list is built; the
// second builds the lists, counting entries against what is left.
class ListBuilder {
 public:
  // panel set: every candidate is screened and scored on its bit planes;
  // relatives set: the singles it names likelier other relatives are left out.
  ListBuilder(LikListList& lists, const ScoringInputs& in, const DemographicObj& demographic, bool useSex,
              int64_t entryLimit, const SnpPanel* panel, const RelationshipLikelihoods* relatives)
      : lists_(lists),
        in_(in),
        demo_(demographic),
        useSex_(useSex),
        fixedLimit_(entryLimit),
        panel_(panel),
        relatives_(relatives),
        screen_(in, demographic, useSex, panel == nullptr) {}

  // Only offspring first..last get lists.
  void SetRange(int first, int last) {
    first_ = first;
    last_ = last;
  }

  // Scores every founder entry before any list is built (on several
  // threads, each individual its own), so that a founder of probability 0 is
  // reported for the lowest such individual whatever the thread count and
  // wherever the entry limit would be reached.
  void ScoreFounders(int threads) {
    const int n = in_.recoded.individuals;
    founders_.assign(static_cast<size_t>(n) + 1, CandidateScore());
    FirstFailure failure;
    failure.stopAt.store(n + 1);
    std::atomic<int> next{first_};
    auto work = [&] {
      for (int i = next.fetch_add(1); i <= last_; i = next.fetch_add(1)) {
        try {
          founders_[static_cast<size_t>(i)] = panel_ ? panel_->Score(i, 0, 0) : ScoreCandidate(in_, i, 0, 0);
        } catch (...) {
          failure.Record(i, std::current_exception());
        }
      }
    };
    std::vector<std::thread> pool;
    StartThreads(pool, threads, work);
    work();
    for (auto& th : pool) th.join();
    if (failure.error) std::rethrow_exception(failure.error);
    for (int i = first_; i <= last_; ++i) {
      const int locus = founders_[static_cast<size_t>(i)].zeroLocus;
      if (locus > 0)
        throw ECandidateError("Individual " + IntToStr(i) + " (ID " + IntToStr(demo_.ids[i]) +
                              ") cannot be a founder: an allele at locus " + IntToStr(locus) + " has frequency 0");
    }
  }

  void Run(int threads, ProgressMeter* meter) {
    const int n = in_.recoded.individuals;
    accepted_.assign(static_cast<size_t>(n) + 1, {});
    roomBytes_ = fixedLimit_ > 0 ? fixedLimit_ * LikList::EntryBytes() : UsableMemoryBytes();
    RunPass(Pass::Singles, threads, meter);
    threads = PlanMemory(threads);
    lists_.assign(static_cast<size_t>(n) + 1, LikList());
    RunPass(Pass::Lists, threads, meter);
  }

 private:
  enum class Pass { Singles, Lists };

  // What one thread reuses from individual to individual.
  struct Scratch {
    LikList list;
    std::vector<int32_t> candidates;
    std::vector<uint64_t> counters;
    std::vector<int32_t> sexes;
    std::vector<int> order;
    CandidateScreen::PairScreen pairs;
    SnpPanel::Offspring offspring;
  };

  void RunPass(Pass pass, int threads, ProgressMeter* meter) {
    const int n = in_.recoded.individuals;
    FirstFailure failure;
    failure.stopAt.store(n + 1);
    next_.store(first_);
    std::vector<std::thread> pool;
    StartThreads(pool, threads, [&] { Work(pass, failure, nullptr); });
    Work(pass, failure, meter);
    for (auto& th : pool) th.join();
    if (failure.error) std::rethrow_exception(failure.error);
  }

  // Handles out individuals in increasing order until none is left or a
  // lower individual has failed. The thread given the meter updates it after
  // each individual; a failure of the meter (a stop request) stops every
  // thread and is the failure reported.
  void Work(Pass pass, FirstFailure& failure, ProgressMeter* meter) {
    Scratch scratch;
    const int count = last_ - first_ + 1;
    for (;;) {
      const int i = next_.fetch_add(1);
      if (i > last_ || i >= failure.stopAt.load()) return;
      try {
        if (pass == Pass::Singles) FindSingles(i, scratch);
        else BuildOne(i, scratch, meter);
      } catch (...) {
        failure.Record(i, std::current_exception());
      }
      done_.fetch_add(1, std::memory_order_relaxed);
      if (!meter) continue;
      try {
        meter->Update(static_cast<double>(done_.load(std::memory_order_relaxed)) / (2.0 * count));
      } catch (...) {
        failure.Record(0, std::current_exception());
        return;
      }
    }
  }

  // The accepted singles of i, in record order, less the likelier other
  // relatives when they are left out (so are the pairs they would join, on
  // rows and panels alike); the lists' lower bound grows
  // by 1 + s and is refused as soon as it no longer fits.
  void FindSingles(int i, Scratch& scratch) {
    std::vector<int32_t>& accepted = accepted_[static_cast<size_t>(i)];
    if (panel_) {
      panel_->Prepare(i, scratch.offspring);
      screen_.Compatible(i, accepted, [&](int u) { return panel_->SingleAccepted(scratch.offspring, u); });
    } else {
      screen_.Singles(i, scratch.candidates, scratch.counters);
      for (const int u : scratch.candidates)
        if (ScoreCandidate(in_, i, u, 0).accepted) accepted.push_back(u);
    }
    if (relatives_) std::erase_if(accepted, [&](int u) { return LikelierOtherRelative(*relatives_, demo_, i, u); });
    accepted.shrink_to_fit();
    int64_t f = 0, m = 0;
    for (const int u : accepted) {
      f += useSex_ && demo_.sexes[u] == 1;
      m += useSex_ && demo_.sexes[u] == 2;
    }
    const int64_t s = static_cast<int64_t>(accepted.size());
    const int64_t upper = 1 + s + s * (s - 1) / 2 - f * (f - 1) / 2 - m * (m - 1) / 2;
    int64_t largest = largestList_.load();
    while (upper > largest && !largestList_.compare_exchange_weak(largest, upper)) {}
    const int64_t lower = lowerEntries_.fetch_add(1 + s) + 1 + s;
    const int64_t held = lower * (LikList::EntryBytes() + 4);  // the singles found are held until the lists exist
    if (held > roomBytes_) throw ECandidateError(TooManyEntries(roomBytes_ / LikList::EntryBytes()));
  }

  // After the first pass: fewer threads when their largest lists in flight
  // would crowd out the lists themselves; the entry limit from what is left.
  int PlanMemory(int threads) {
    const int64_t entryBytes = LikList::EntryBytes();
    const int64_t room = fixedLimit_ > 0 ? roomBytes_ : UsableMemoryBytes();
    const int64_t lower = lowerEntries_.load() * entryBytes;
    auto inFlight = [&](int t) {
      return t * (largestList_.load() * InFlightBytesPerEntry() + (t > 1 ? ThreadStackBytes() : 0));
    };
    while (fixedLimit_ <= 0 && threads > 1 && inFlight(threads) > (room - lower) / 2) --threads;
    const int64_t left = room - (fixedLimit_ > 0 ? 0 : inFlight(threads));
    entryLimit_ = fixedLimit_ > 0 ? fixedLimit_ : std::max<int64_t>(0, left) / entryBytes;
    const int64_t fitting = fixedLimit_ > 0 ? fixedLimit_ : room / entryBytes;
    if (lowerEntries_.load() > entryLimit_) throw ECandidateError(TooManyEntries(fitting));
    // Clearly too many (a quarter beyond the limit by the estimate): refused
    // now rather than after filling the memory.
    if (fixedLimit_ <= 0 && EstimateEntries() > entryLimit_ + entryLimit_ / 4)
      throw ECandidateError(TooManyEntries(fitting));
    return threads;
  }

  // The entries of all lists, from the exact sizes of the lists of up to 64
  // individuals spread over the records: their founders and singles and the
  // pairs the screen lets through (an upper bound of the pairs accepted).
  int64_t EstimateEntries() const {
    const int n = last_ - first_ + 1;
    const int sampled = std::min(n, 64);
    CandidateScreen::PairScreen screen;
    int64_t entries = 0;
    for (int k = 0; k < sampled; ++k) {
      const int i = first_ + static_cast<int>(static_cast<int64_t>(k) * n / sampled);
      const std::vector<int32_t>& singles = accepted_[static_cast<size_t>(i)];
      screen_.PreparePairs(i, screen);
      for (const int u : singles) screen_.AddPairCandidate(i, u, screen);
      entries += 1 + static_cast<int64_t>(singles.size());
      for (size_t a = 0; a < singles.size(); ++a)
        for (size_t b = a + 1; b < singles.size(); ++b)
          entries += SexCompatible(demo_.sexes[singles[a]], demo_.sexes[singles[b]], useSex_) && !screen.Rejects(a, b);
    }
    return entries / sampled * n;
  }

  void CountEntry() {
    if (entries_.fetch_add(1, std::memory_order_relaxed) + 1 > entryLimit_)
      throw ECandidateError(TooManyEntries(entryLimit_));
  }

  // The candidates the screen cannot reject are scored in the order of a
  // scan over every individual and every pair, so the list is that scan's.
  void BuildOne(int i, Scratch& scratch, ProgressMeter* meter) {
    const CandidateScreen::Window window = screen_.Count(i);
    const int64_t d = window.compatible, f = window.females, m = window.males;
    const int64_t g = d * (d - 1) / 2 - f * (f - 1) / 2 - m * (m - 1) / 2;
    const double logSingle = std::log2(static_cast<double>(d > 0 ? d : 1));
    const double logPair = std::log2(static_cast<double>(g > 0 ? g : 1));

    LikList& list = scratch.list;
    list.Reset();
    CountEntry();
    AppendEntry(list, ParentPair{0, 0}, founders_[static_cast<size_t>(i)], 0.0);
    std::vector<int32_t> singles;
    singles.swap(accepted_[static_cast<size_t>(i)]);
    screen_.PreparePairs(i, scratch.pairs);
    std::vector<int32_t>& sexes = scratch.sexes;
    sexes.clear();
    if (panel_) panel_->Prepare(i, scratch.offspring);
    for (const int u : singles) {
      CountEntry();
      AppendEntry(list, ParentPair{u, 0}, panel_ ? panel_->Score(i, u, 0) : ScoreCandidate(in_, i, u, 0, false),
                  logSingle);
      if (!panel_) screen_.AddPairCandidate(i, u, scratch.pairs);
      sexes.push_back(useSex_ ? demo_.sexes[u] : 0);  // SexCompatible: only two known equal sexes part
    }
    uint32_t visited = 0;
    for (size_t a = 0; a < singles.size(); ++a) {
      for (size_t b = a + 1; b < singles.size(); ++b) {
        if (meter && ++visited % 65536 == 0) meter->Poll();
        if (sexes[a] == sexes[b] && sexes[a] != 0) continue;
        const int u = singles[a], v = singles[b];
        if (panel_ ? !panel_->PairAccepted(scratch.offspring, u, v) : scratch.pairs.Rejects(a, b)) continue;
        const CandidateScore s = panel_ ? panel_->Score(i, u, v) : ScoreCandidate(in_, i, u, v, !scratch.pairs.usable);
        if (!s.accepted) continue;
        CountEntry();
        AppendEntry(list, ParentPair{u, v}, s, logPair);
      }
    }
    // Sorted by logLik straight into the list kept, each column allocated
    // once at its exact size; the scratch keeps its capacity.
    DescendingOrder(list.logLik, scratch.order);
    GatherColumns(lists_[i], list, scratch.order);
  }

  LikListList& lists_;
  const ScoringInputs& in_;
  const DemographicObj& demo_;
  const bool useSex_;
  const int64_t fixedLimit_;  // > 0: the entry limit given by the caller
  const SnpPanel* panel_;
  const RelationshipLikelihoods* relatives_;
  const CandidateScreen screen_;
  std::vector<CandidateScore> founders_;
  std::vector<std::vector<int32_t>> accepted_;  // per individual: its accepted singles
  int64_t roomBytes_ = 0;
  int64_t entryLimit_ = 0;
  std::atomic<int64_t> lowerEntries_{0};
  std::atomic<int64_t> largestList_{1};
  int first_ = 1;
  int last_ = 0;
  std::atomic<int> next_{1};
  std::atomic<int> done_{0};
  std::atomic<int64_t> entries_{0};
};

}  // namespace

void SortCandidateList(LikList& list, bool byAdjusted) {
  std::vector<int> order;
  DescendingOrder(byAdjusted ? list.adjustedLogLik : list.logLik, order);
  if (IsIdentity(order)) return;
  list.ForEachColumn([&order](auto& column) { Gather(column, column, order); });
}

std::shared_ptr<const PackedGenotypes> PackTwoAlleleRows(const dna_type& recoded, bool useMissingAlleleCode) {
  const int n = recoded.individuals, L = recoded.loci;
  if (n < 1 || L < 1) return nullptr;
  auto packed = std::make_shared<PackedGenotypes>(n, L);
  for (int k = 1; k <= n; ++k) {
    const IntegerArray& g = recoded.genotypes[static_cast<size_t>(k)];
    for (int l = 1; l <= L; ++l) {
      const int32_t a = g[2 * l - 1], b = g[2 * l];
      if (a < 0 || b < 0 || a > 2 || b > 2) return nullptr;
      if (a == 0 || b == 0) {
        if (a != b && !useMissingAlleleCode) return nullptr;  // half a genotype is scored: no code for it
        packed->Set(k, l, kMissingGenotype);
      } else {
        packed->Set(k, l, static_cast<uint8_t>(a + b - 2));
      }
    }
  }
  return packed;
}

int64_t CandidateEntryLimit() { return UsableMemoryBytes() / LikList::EntryBytes(); }

void BuildCandidateLists(LikListList& lists, const dna_type& recoded, const DemographicObj& demographic, bool useSex,
                         const frequency_list& freq, const CandidateOptions& options) {
  const int n = recoded.individuals;
  lists.clear();
  CheckAlleleFrequencies(freq, recoded);
  const ScoringInputs in{recoded, freq, options.errors, options.useMissingAlleleCode, options.marginalMissingParents};
  const int last = options.last > 0 ? options.last : n;
  if (options.first < 1 || last > n || options.first > last)
    throw ECandidateError("The offspring range " + IntToStr(options.first) + ".." + IntToStr(last) +
                          " is not A..B with 1 <= A <= B <= " + IntToStr(n));
  std::shared_ptr<const PackedGenotypes> packed = recoded.packed;
  if (!packed && options.screenPanels) packed = PackTwoAlleleRows(recoded, options.useMissingAlleleCode);
  std::optional<SnpPanel> panel;
  if (packed) panel.emplace(in, *packed, ThreadCount(options.threads, n));
  packed.reset();
  // Over every individual (the tables hold each genotype pair, not a range's),
  // so a range's lists are what the whole build gives them.
  std::optional<RelationshipLikelihoods> relatives;
  if (options.excludeRelatives)
    relatives.emplace(recoded, freq, options.errors.dropoutRate, options.errors.miscallRate);
  ListBuilder builder(lists, in, demographic, useSex, options.entryLimit, panel ? &*panel : nullptr,
                      relatives ? &*relatives : nullptr);
  builder.SetRange(options.first, last);
  builder.ScoreFounders(ThreadCount(options.threads, n));
  try {
    builder.Run(ThreadCount(options.threads, n), options.meter);
  } catch (...) {
    lists.clear();
    throw;
  }
}

}  // namespace tav
