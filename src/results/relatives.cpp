#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numeric>
#include <thread>

#include "core/threads.h"
#include "results/results.h"

namespace tav {

namespace {

// log10 LR of the likeliest relationship the ages allow against unrelated.
double RelatedScore(const double logLik[kRelationships], const bool allowed[kRelationships]) {
  double best = -HUGE_VAL;
  for (int r = 0; r < kRelationships - 1; ++r)
    if (allowed[r]) best = std::max(best, logLik[r]);
  return best - logLik[static_cast<int>(Relationship::Unrelated)];
}

RelativePair MakePair(const RelationshipLikelihoods& t, const DemographicObj& d, int a, int b, bool candidate) {
  RelativePair p;
  p.a = a;
  p.b = b;
  p.candidate = candidate;
  t.LogLik(a, b, p.logLik);
  RelationshipsAllowedByAge(d, a, b, p.allowed);
  double best = -HUGE_VAL;
  for (int r = 0; r < kRelationships; ++r)
    if (p.allowed[r] && p.logLik[r] > best) best = p.logLik[r];
  double next = -HUGE_VAL;
  p.best = 0;
  for (int r = 0; r < kRelationships; ++r) {
    if (!p.allowed[r]) continue;
    // Relationships of one likelihood (the same IBD coefficients) are named together.
    if (std::abs(p.logLik[r] - best) <= 1e-9 * std::max(1.0, std::abs(best))) p.best |= 1u << r;
    else next = std::max(next, p.logLik[r]);
  }
  p.margin = next == -HUGE_VAL ? 0 : best - next;
  return p;
}

struct Hit {
  int32_t other;
  double score;
};

// Stronger first, then the lower record: a total order, so the strongest
// `keep` of a set do not depend on the order they were offered in.
bool Stronger(const Hit& x, const Hit& y) { return x.score != y.score ? x.score > y.score : x.other < y.other; }

// Keeps the `keep` strongest hits offered, as a heap with the weakest first.
void Offer(std::vector<Hit>& heap, const Hit& h, size_t keep) {
  if (heap.size() < keep) {
    heap.push_back(h);
    std::push_heap(heap.begin(), heap.end(), Stronger);
  } else if (keep > 0 && Stronger(h, heap.front())) {
    std::pop_heap(heap.begin(), heap.end(), Stronger);
    heap.back() = h;
    std::push_heap(heap.begin(), heap.end(), Stronger);
  }
}

// Each individual's `keep` strongest partners among the pairs of a related
// score above 0. Every pair a < b is scored once, by the worker that takes
// a; the worker keeps a's strongest later partners and, in a heap of its
// own per b, b's strongest earlier ones, so memory grows with the
// individuals (times workers and keep), never with the pairs.
std::vector<std::vector<Hit>> StrongestPartners(const RelationshipLikelihoods& t, const DemographicObj& demographic,
                                                int n, size_t keep, int threads) {
  std::vector<std::vector<Hit>> strongest(static_cast<size_t>(n) + 1);
  if (keep == 0) return strongest;
  threads = ThreadCount(threads, n - 1);
  std::vector<std::vector<std::vector<Hit>>> earlier(static_cast<size_t>(threads));
  std::atomic<int> next{1}, slots{0};
  std::mutex mutex;
  std::exception_ptr failure;
  auto work = [&] {
    const int slot = slots.fetch_add(1);
    try {
      std::vector<std::vector<Hit>>& mine = earlier[static_cast<size_t>(slot)];
      mine.resize(static_cast<size_t>(n) + 1);
      double logLik[kRelationships];
      bool allowed[kRelationships];
      for (int a = next.fetch_add(1); a < n; a = next.fetch_add(1)) {
        for (int b = a + 1; b <= n; ++b) {
          t.LogLik(a, b, logLik);
          RelationshipsAllowedByAge(demographic, a, b, allowed);
          const double score = RelatedScore(logLik, allowed);
          if (score <= 0) continue;
          Offer(strongest[static_cast<size_t>(a)], {b, score}, keep);
          Offer(mine[static_cast<size_t>(b)], {a, score}, keep);
        }
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      next.store(n);
    }
  };
  std::vector<std::thread> pool;
  StartThreads(pool, threads, work);
  work();
  for (auto& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
  for (auto& mine : earlier)
    for (size_t b = 0; b < mine.size(); ++b)
      for (const Hit& h : mine[b]) Offer(strongest[b], h, keep);
  return strongest;
}

}  // namespace

double RelatedLogRatio(const RelativePair& pair) { return RelatedScore(pair.logLik, pair.allowed); }

const char* RelationshipCode(int r) {
  static const char* codes[kRelationships] = {"PO", "FS", "HS", "GP", "FA", "HA", "UR"};
  return r >= 0 && r < kRelationships ? codes[r] : "";
}

std::string BestRelationshipText(uint32_t best) {
  std::string text;
  for (int r = 0; r < kRelationships; ++r)
    if (best & (1u << r)) text += (text.empty() ? "" : "/") + std::string(RelationshipCode(r));
  return text;
}

std::vector<RelativePair> ComputeRelatives(const RelativeInputs& in, const RelativesOptions& options) {
  const int n = in.genotypes.individuals;
  if (n < 2 || static_cast<int>(in.freq.size()) <= in.genotypes.loci) return {};
  const RelationshipLikelihoods t(in.genotypes, in.freq, in.dropoutRate, in.miscallRate);
  const size_t keep = static_cast<size_t>(std::max(0, options.perIndividual));
  std::vector<std::pair<int32_t, int32_t>> kept;
  const std::vector<std::vector<Hit>> strongest = StrongestPartners(t, in.demographic, n, keep, options.threads);
  for (int a = 1; a <= n; ++a)
    for (const Hit& h : strongest[static_cast<size_t>(a)])
      kept.emplace_back(std::min(a, h.other), std::max(a, h.other));
  std::vector<std::pair<int32_t, int32_t>> candidates;
  for (const auto& [a, b] : in.candidatePairs)
    if (a != b && a >= 1 && b >= 1 && a <= n && b <= n) candidates.emplace_back(std::min(a, b), std::max(a, b));
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  kept.insert(kept.end(), candidates.begin(), candidates.end());
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::vector<RelativePair> pairs(kept.size());
  ParallelChunks(static_cast<int64_t>(kept.size()), options.threads, [&](int64_t begin, int64_t end) {
    for (int64_t k = begin; k < end; ++k) {
      const auto [a, b] = kept[static_cast<size_t>(k)];
      pairs[static_cast<size_t>(k)] =
          MakePair(t, in.demographic, a, b, std::binary_search(candidates.begin(), candidates.end(), kept[k]));
    }
  });
  return pairs;
}

}  // namespace tav
