// Per locus, the mismatches of a job's confident assignments: an individual
// against its assigned parent (no shared allele) or parent pair (no way to
// draw its two alleles, one from each), and the loci whose rate stands out.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/log_gamma.h"
#include "results/results.h"

namespace tav {

namespace {

using Genotype = std::optional<IntPair>;

Genotype GenotypeAt(const dna_type& g, int32_t i, int locus, int32_t missingAlleleCode) {
  if (g.IsPacked()) {
    const uint8_t code = g.packed->Get(i, locus);
    if (code == kMissingGenotype) return std::nullopt;
    return AllelesOfCode(code);
  }
  const IntegerArray& row = g.genotypes[static_cast<size_t>(i)];
  const int32_t a = row[static_cast<size_t>(2 * locus - 1)], b = row[static_cast<size_t>(2 * locus)];
  if (a == missingAlleleCode || b == missingAlleleCode) return std::nullopt;
  return IntPair{a, b};
}

bool Holds(const IntPair& g, int32_t x) { return g.first == x || g.second == x; }

bool ParentMismatch(const IntPair& o, const IntPair& p) { return !Holds(p, o.first) && !Holds(p, o.second); }

bool TrioMismatch(const IntPair& o, const IntPair& p, const IntPair& q) {
  return !(Holds(p, o.first) && Holds(q, o.second)) && !(Holds(p, o.second) && Holds(q, o.first));
}

// P(X >= x) for X binomial(n, p), summed in logarithms from x upward. The
// terms rise up to the mode and fall past it, so the sum may stop at a
// negligible term only past the mode: one below it is followed by larger ones.
double BinomialUpperTail(int64_t x, int64_t n, double p) {
  if (x <= 0) return 1;
  if (p <= 0) return 0;
  if (p >= 1) return 1;
  double tail = 0;
  const double lp = std::log(p), lq = std::log1p(-p), ln = LogGamma(n + 1.0);
  const double mode = static_cast<double>(n + 1) * p;
  for (int64_t k = x; k <= n; ++k) {
    const double term = ln - LogGamma(k + 1.0) - LogGamma(n - k + 1.0) + k * lp + (n - k) * lq;
    tail += std::exp(term);
    if (k > x && static_cast<double>(k) >= mode && term < -50) break;
  }
  return std::min(1.0, tail);
}

// One wrong genotype of a parent mismatches many of its offspring: the
// mismatches of a parent in kWrongParentMismatches of them or more count as
// one event, every other mismatch as one.
int32_t MismatchEvents(const std::vector<ParentPair>& mismatches) {
  std::vector<int32_t> parents;
  for (const ParentPair& p : mismatches)
    for (const int32_t r : {p.parent1, p.parent2})
      if (r > 0) parents.push_back(r);
  std::sort(parents.begin(), parents.end());
  std::vector<int32_t> wrong;
  for (size_t k = 0; k < parents.size();) {
    size_t next = k;
    while (next < parents.size() && parents[next] == parents[k]) ++next;
    if (next - k >= static_cast<size_t>(kWrongParentMismatches)) wrong.push_back(parents[k]);
    k = next;
  }
  const auto isWrong = [&wrong](int32_t r) { return r > 0 && std::binary_search(wrong.begin(), wrong.end(), r); };
  int32_t events = static_cast<int32_t>(wrong.size());
  for (const ParentPair& p : mismatches) events += !isWrong(p.parent1) && !isWrong(p.parent2);
  return events;
}

}  // namespace

LocusMismatches ComputeLocusMismatches(const ResultTable& table, const dna_type& genotypes, int32_t missingAlleleCode,
                                       double minProbability, int threads) {
  const int loci = genotypes.loci;
  LocusMismatches m;
  m.minProbability = minProbability;
  m.tests = NewArray<IntegerArray>(loci);
  m.mismatches = NewArray<IntegerArray>(loci);
  m.pValues = NewArray<RealArray>(loci);
  m.flagged = NewArray<BooleanArray>(loci);
  const int n = std::min<int>(genotypes.individuals, static_cast<int>(table.rows.size()) - 1);
  std::vector<int32_t> confident;
  for (int i = 1; i <= n; ++i) {
    const IndividualResult& row = table.rows[static_cast<size_t>(i)];
    if ((row.assigned.parent1 > 0 || row.assigned.parent2 > 0) && row.pairFrequency >= minProbability)
      confident.push_back(i);
  }
  m.assignments = static_cast<int32_t>(confident.size());
  // Loci are independent: each writes only its own counts.
  m.events = NewArray<IntegerArray>(loci);
  m.parentOffspringMismatches = NewArray<IntegerArray>(loci);
  m.trioMismatches = NewArray<IntegerArray>(loci);
  ParallelChunks(loci, threads, [&](int64_t begin, int64_t end) {
    std::vector<ParentPair> wrongParents;  // the parents of each mismatch at this locus
    for (int l = static_cast<int>(begin) + 1; l <= end; ++l) {
      wrongParents.clear();
      for (const int32_t i : confident) {
        const Genotype o = GenotypeAt(genotypes, i, l, missingAlleleCode);
        if (!o) continue;
        const int32_t p1 = table.rows[static_cast<size_t>(i)].assigned.parent1;
        const int32_t p2 = table.rows[static_cast<size_t>(i)].assigned.parent2;
        const Genotype a = p1 > 0 ? GenotypeAt(genotypes, p1, l, missingAlleleCode) : std::nullopt;
        const Genotype b = p2 > 0 ? GenotypeAt(genotypes, p2, l, missingAlleleCode) : std::nullopt;
        if (a) m.parentOffspringMismatches[l] += ParentMismatch(*o, *a);
        if (b) m.parentOffspringMismatches[l] += ParentMismatch(*o, *b);
        bool wrong = false;
        if (a && b) {
          wrong = TrioMismatch(*o, *a, *b);
          m.trioMismatches[l] += wrong;
        } else if (a || b) {
          wrong = ParentMismatch(*o, a ? *a : *b);
        } else continue;
        m.tests[l] += 1;
        if (!wrong) continue;
        m.mismatches[l] += 1;
        wrongParents.push_back({a ? p1 : 0, b ? p2 : 0});
      }
      m.events[l] = MismatchEvents(wrongParents);
    }
  });
  int64_t& totalEvents = m.totalEvents;
  for (int l = 1; l <= loci; ++l) {
    m.totalTests += m.tests[l];
    m.totalMismatches += m.mismatches[l];
    totalEvents += m.events[l];
  }
  // Each locus's events against the pooled event rate of the others (with
  // one event in two tests added, so that clean other loci do not make one
  // event significant), one-sided, Bonferroni over the loci tested.
  int tested = 0;
  for (int l = 1; l <= loci; ++l) tested += m.tests[l] > 0;
  m.threshold = tested ? kLocusFlagLevel / tested : 0;
  for (int l = 1; l <= loci; ++l) {
    m.pValues[l] = std::numeric_limits<double>::quiet_NaN();
    if (!m.tests[l]) continue;
    const double others = (totalEvents - m.events[l] + 1.0) / (m.totalTests - m.tests[l] + 2.0);
    m.pValues[l] = BinomialUpperTail(m.events[l], m.tests[l], others);
    m.flagged[l] = m.pValues[l] < m.threshold;
  }
  return m;
}

StringArray LocusMismatchWarnings(const LocusMismatches& m, const StringArray& locusNames) {
  StringArray out;
  if (!m.totalTests) return out;
  const auto name = [&locusNames](int l) {
    const size_t k = static_cast<size_t>(l);
    return k < locusNames.size() && !locusNames[k].empty() ? locusNames[k] : IntToStr(l);
  };
  std::string flagged;
  int count = 0;
  for (int l = 1; l < static_cast<int>(m.tests.size()); ++l) {
    if (!m.flagged[l]) continue;
    if (++count <= 5)
      flagged += std::string(count > 1 ? "; " : "") + "locus " + name(l) + " (" + IntToStr(m.mismatches[l]) + " of " +
                 IntToStr(m.tests[l]) + ")";
  }
  if (count > 5) flagged += "; and " + IntToStr(count - 5) + " more";
  if (count)
    out.push_back("Loci with a Mendelian error rate far above the others among the latest job's " +
                  IntToStr(m.assignments) + " assignments of probability at least " + FloatToStr(m.minProbability) +
                  " (binomial test against the " + "other loci's pooled rate, Bonferroni bound): " + flagged);
  return out;
}

}  // namespace tav
