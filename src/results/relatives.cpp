#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "core/threads.h"
#include "results/results.h"

namespace tav {

namespace {

// IBD coefficients (k0, k1, k2) of each relationship, in Relationship order.
constexpr double kIbd[kRelationships][3] = {
    {0, 1, 0},          // parent-offspring
    {0.25, 0.5, 0.25},  // full siblings
    {0.5, 0.5, 0},      // half siblings
    {0.5, 0.5, 0},      // grandparent-grandchild
    {0.5, 0.5, 0},      // full avuncular
    {0.75, 0.25, 0},    // half avuncular
    {1, 0, 0},          // unrelated
};
constexpr int kStride = 8;  // doubles per genotype pair in a locus table
constexpr double kFloor = 1e-300;

// One ordered reading of an observed genotype: the allele each slot shows
// (0: the slot shows nothing, after a dropout) and its weight.
struct Reading {
  int s1 = 0, s2 = 0;
  double weight = 0;
};

// The readings of genotype (x, y): a heterozygote is either order of its
// alleles, seen without a dropout; a homozygote is both slots seen, or one
// slot (either) after a dropout that hides the other.
int Readings(int x, int y, double dropout, Reading out[3]) {
  if (x != y) {
    out[0] = {x, y, 1 - dropout};
    out[1] = {y, x, 1 - dropout};
    return 2;
  }
  out[0] = {x, x, 1 - dropout};
  out[1] = {x, 0, dropout / 2};
  out[2] = {0, x, dropout / 2};
  return 3;
}

// Probabilities of the observed genotypes of two individuals given 0, 1 or
// 2 alleles identical by descent. A miscall replaces an allele by one drawn
// from the population, so a slot shows allele x with chance p_x whatever it
// holds, and two slots that hold one allele show x and y with S(x, y).
struct LocusModel {
  const double* p;  // frequencies 1..K
  double visible;   // (1 - miscall)^2: an identical-by-descent allele shows as the same in both
  double F(int x) const { return x == 0 ? 1.0 : std::max(p[x], kFloor); }
  double S(int x, int y) const {
    if (x == 0 || y == 0) return F(x) * F(y);
    return visible * (x == y ? F(x) : 0.0) + (1 - visible) * F(x) * F(y);
  }
  void Pair(const Reading& a, const Reading& b, double w, double P[3]) const {
    const int as[2] = {a.s1, a.s2}, bs[2] = {b.s1, b.s2};
    P[0] += w * F(a.s1) * F(a.s2) * F(b.s1) * F(b.s2);
    double one = 0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) one += S(as[i], bs[j]) * F(as[1 - i]) * F(bs[1 - j]);
    P[1] += w * one / 4;
    P[2] += w * (S(a.s1, b.s1) * S(a.s2, b.s2) + S(a.s1, b.s2) * S(a.s2, b.s1)) / 2;
  }
};

// The genotypes observed at each locus as codes 1..D (0: missing), and per
// locus a D+1 by D+1 table of the log10 likelihood of each relationship.
struct LocusTables {
  int loci = 0;
  std::vector<uint32_t> codes;  // individual-major: codes[(i - 1) * loci + l - 1]
  std::vector<int> size;        // D + 1 per locus
  std::vector<std::vector<double>> tables;
};

LocusTables BuildTables(const RelativeInputs& in) {
  // Read in place: unpacking a packed panel would take 8 bytes a genotype.
  const dna_type& g = in.genotypes;
  auto alleles = [&g](int i, int l) -> IntPair {
    if (g.IsPacked()) return AllelesOfCode(g.packed->Get(i, l));
    const IntegerArray& row = g.genotypes[static_cast<size_t>(i)];
    return {row[2 * l - 1], row[2 * l]};
  };
  const int n = in.genotypes.individuals, L = in.genotypes.loci;
  LocusTables t;
  t.loci = L;
  t.codes.assign(static_cast<size_t>(n) * L, 0);
  t.size.assign(L, 1);
  t.tables.resize(L);
  for (int l = 1; l <= L; ++l) {
    std::unordered_map<int64_t, uint32_t> index;
    std::vector<std::pair<int, int>> genotypes{{0, 0}};
    for (int i = 1; i <= n; ++i) {
      auto [x, y] = alleles(i, l);
      if (x <= 0 || y <= 0) continue;
      if (x > y) std::swap(x, y);
      const int64_t key = (static_cast<int64_t>(x) << 32) | static_cast<uint32_t>(y);
      auto [it, added] = index.emplace(key, static_cast<uint32_t>(genotypes.size()));
      if (added) genotypes.emplace_back(x, y);
      t.codes[static_cast<size_t>(i - 1) * L + l - 1] = it->second;
    }
    const int D = static_cast<int>(genotypes.size());
    t.size[l - 1] = D;
    std::vector<double>& table = t.tables[l - 1];
    table.assign(static_cast<size_t>(D) * D * kStride, 0.0);
    const LocusModel model{in.freq[l].data(), (1 - in.miscallRate) * (1 - in.miscallRate)};
    for (int a = 1; a < D; ++a)
      for (int b = 1; b < D; ++b) {
        Reading ra[3], rb[3];
        const int na = Readings(genotypes[a].first, genotypes[a].second, in.dropoutRate, ra);
        const int nb = Readings(genotypes[b].first, genotypes[b].second, in.dropoutRate, rb);
        double P[3] = {0, 0, 0};
        for (int i = 0; i < na; ++i)
          for (int j = 0; j < nb; ++j) model.Pair(ra[i], rb[j], ra[i].weight * rb[j].weight, P);
        double* cell = &table[(static_cast<size_t>(a) * D + b) * kStride];
        for (int r = 0; r < kRelationships; ++r)
          cell[r] = std::log10(std::max(kFloor, kIbd[r][0] * P[0] + kIbd[r][1] * P[1] + kIbd[r][2] * P[2]));
      }
  }
  return t;
}

void SumLoci(const LocusTables& t, int a, int b, double out[kRelationships]) {
  double sum[kStride] = {0, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t* ca = &t.codes[static_cast<size_t>(a - 1) * t.loci];
  const uint32_t* cb = &t.codes[static_cast<size_t>(b - 1) * t.loci];
  for (int l = 0; l < t.loci; ++l) {
    const double* cell = &t.tables[l][(static_cast<size_t>(ca[l]) * t.size[l] + cb[l]) * kStride];
    for (int r = 0; r < kStride; ++r) sum[r] += cell[r];
  }
  for (int r = 0; r < kRelationships; ++r) out[r] = sum[r];
}

// Whether the ages of a and b allow each relationship: with parent-offspring
// age differences in [lo, hi], siblings differ by at most hi - lo, a
// grandparent is 2lo..2hi older, an aunt or uncle 2lo - hi..2hi - lo older.
// Unknown ages allow everything.
void AllowedByAge(const DemographicObj& d, int a, int b, bool allowed[kRelationships]) {
  std::fill(allowed, allowed + kRelationships, true);
  if (!d.hasAges || a >= static_cast<int>(d.ages.size()) || b >= static_cast<int>(d.ages.size())) return;
  const int ageA = d.ages[a], ageB = d.ages[b];
  if (ageA < 0 || ageB < 0) return;
  const double diff = std::abs(static_cast<double>(ageA - ageB));
  const double lo = d.ageDifferenceMin, hi = d.ageDifferenceMax;
  auto within = [diff](double from, double to) {
    // Either individual may be the older one when the range spans 0.
    return (diff >= from && diff <= to) || (-diff >= from && -diff <= to);
  };
  allowed[static_cast<int>(Relationship::ParentOffspring)] = within(lo, hi);
  allowed[static_cast<int>(Relationship::FullSibling)] = diff <= hi - lo;
  allowed[static_cast<int>(Relationship::HalfSibling)] = diff <= hi - lo;
  allowed[static_cast<int>(Relationship::Grandparent)] = within(2 * lo, 2 * hi);
  allowed[static_cast<int>(Relationship::FullAvuncular)] = within(2 * lo - hi, 2 * hi - lo);
  allowed[static_cast<int>(Relationship::HalfAvuncular)] = within(2 * lo - hi, 2 * hi - lo);
}

// log10 LR of the likeliest relationship the ages allow against unrelated.
double RelatedScore(const double logLik[kRelationships], const bool allowed[kRelationships]) {
  double best = -HUGE_VAL;
  for (int r = 0; r < kRelationships - 1; ++r)
    if (allowed[r]) best = std::max(best, logLik[r]);
  return best - logLik[static_cast<int>(Relationship::Unrelated)];
}

RelativePair MakePair(const LocusTables& t, const DemographicObj& d, int a, int b, bool candidate) {
  RelativePair p;
  p.a = a;
  p.b = b;
  p.candidate = candidate;
  SumLoci(t, a, b, p.logLik);
  AllowedByAge(d, a, b, p.allowed);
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
std::vector<std::vector<Hit>> StrongestPartners(const LocusTables& t, const DemographicObj& demographic, int n,
                                                size_t keep, int threads) {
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
          SumLoci(t, a, b, logLik);
          AllowedByAge(demographic, a, b, allowed);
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
  const LocusTables t = BuildTables(in);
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
