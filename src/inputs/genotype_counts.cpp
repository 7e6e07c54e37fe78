// Genotype counts of every locus, the loci typed per individual, and the
// Hardy-Weinberg tests: the common ground of the marker statistics, the SNP
// checks and the import filters. Packed panels are counted 32 genotypes a
// word by popcount; allele rows by their labels.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/log_gamma.h"
#include "core/threads.h"
#include "inputs/inputs.h"

namespace tav {

namespace {

constexpr uint64_t kLowBits = 0x5555555555555555ull;

// Counts of codes 0, 1 and 2 in one word of 32 genotypes (missing slots, and
// the slots past the last individual, hold 3 and count nowhere).
void CountWord(uint64_t w, int64_t& hom1, int64_t& het, int64_t& hom2) {
  const uint64_t lo = w & kLowBits, hi = (w >> 1) & kLowBits;
  hom1 += std::popcount(~(lo | hi) & kLowBits);
  het += std::popcount(lo & ~hi);
  hom2 += std::popcount(hi & ~lo);
}

LocusGenotypeCounts PackedLocus(const PackedGenotypes& packed, int locus) {
  int64_t c[3] = {0, 0, 0};
  const uint64_t* words = packed.LocusWords(locus);
  for (int64_t k = 0; k < packed.WordsPerLocus(); ++k) CountWord(words[k], c[0], c[1], c[2]);
  LocusGenotypeCounts out;
  out.typed = static_cast<int32_t>(c[0] + c[1] + c[2]);
  const int64_t copies1 = 2 * c[0] + c[1], copies2 = 2 * c[2] + c[1];
  // Only the alleles seen are listed, so an index refers to a present allele.
  if (copies1 && copies2) {
    out.alleles = {1, 2};
    out.alleleCounts = {copies1, copies2};
    out.genotypeCounts = {static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2])};
  } else if (copies1 || copies2) {
    out.alleles = {copies1 ? 1 : 2};
    out.alleleCounts = {copies1 + copies2};
    out.genotypeCounts = {out.typed};
  }
  return out;
}

LocusGenotypeCounts RowsLocus(const dna_type& g, int locus, int32_t missingAlleleCode) {
  LocusGenotypeCounts out;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(static_cast<size_t>(g.individuals));
  for (int i = 1; i <= g.individuals; ++i) {
    const IntegerArray& row = g.genotypes[static_cast<size_t>(i)];
    int32_t a = row[static_cast<size_t>(2 * locus - 1)], b = row[static_cast<size_t>(2 * locus)];
    if (a == missingAlleleCode || b == missingAlleleCode) continue;
    if (b < a) std::swap(a, b);
    pairs.emplace_back(a, b);
    out.alleles.push_back(a);
    out.alleles.push_back(b);
  }
  std::sort(out.alleles.begin(), out.alleles.end());
  out.alleles.erase(std::unique(out.alleles.begin(), out.alleles.end()), out.alleles.end());
  const size_t k = out.alleles.size();
  out.typed = static_cast<int32_t>(pairs.size());
  out.alleleCounts.assign(k, 0);
  out.genotypeCounts.assign(k * (k + 1) / 2, 0);
  auto index = [&out](int32_t label) {
    return static_cast<size_t>(std::lower_bound(out.alleles.begin(), out.alleles.end(), label) - out.alleles.begin());
  };
  for (const auto& [a, b] : pairs) {
    const size_t x = index(a), y = index(b);
    out.alleleCounts[x] += 1;
    out.alleleCounts[y] += 1;
    out.genotypeCounts[GenotypeIndex(x, y)] += 1;
  }
  return out;
}

// log P(genotype counts | allele counts) under Hardy-Weinberg, up to the
// terms that depend on the allele counts only: H log 2 - sum log n_ij!.
double TableLogProbability(const std::vector<int32_t>& genotypeCounts, size_t alleles) {
  double sum = 0;
  for (size_t b = 0; b < alleles; ++b)
    for (size_t a = 0; a <= b; ++a) {
      const int32_t n = genotypeCounts[GenotypeIndex(a, b)];
      if (a != b) sum += n * std::log(2.0);
      sum -= LogGamma(n + 1.0);
    }
  return sum;
}

// A stream of its own per locus (splitmix64), so the Monte Carlo draws do not
// depend on the thread count nor touch the program's one generator.
struct LocusStream {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..bound-1 (bound >= 1), by rejection.
  uint64_t Below(uint64_t bound) {
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % bound;
    for (;;) {
      const uint64_t x = Next();
      if (x < limit) return x % bound;
    }
  }
};

}  // namespace

std::vector<LocusGenotypeCounts> CountLocusGenotypes(const dna_type& genotypes, int32_t missingAlleleCode,
                                                     int threads) {
  std::vector<LocusGenotypeCounts> counts(static_cast<size_t>(genotypes.loci) + 1);
  ParallelChunks(genotypes.loci, threads, [&](int64_t begin, int64_t end) {
    for (int64_t l = begin + 1; l <= end; ++l)
      counts[static_cast<size_t>(l)] = genotypes.IsPacked()
                                           ? PackedLocus(*genotypes.packed, static_cast<int>(l))
                                           : RowsLocus(genotypes, static_cast<int>(l), missingAlleleCode);
  });
  return counts;
}

IntegerArray TypedLociOfIndividuals(const dna_type& genotypes, int32_t missingAlleleCode) {
  IntegerArray typed = NewArray<IntegerArray>(genotypes.individuals);
  if (genotypes.IsPacked()) {
    const PackedGenotypes& p = *genotypes.packed;
    std::vector<int32_t> missing(static_cast<size_t>(genotypes.individuals) + 1, 0);
    for (int l = 1; l <= p.Loci(); ++l) {
      const uint64_t* words = p.LocusWords(l);
      for (int64_t k = 0; k < p.WordsPerLocus(); ++k) {
        // Missing slots are the rare ones: visit only those.
        for (uint64_t m = words[k] & (words[k] >> 1) & kLowBits; m; m &= m - 1) {
          const int64_t individual = k * PackedGenotypes::kPerWord + std::countr_zero(m) / 2 + 1;
          if (individual <= genotypes.individuals) missing[static_cast<size_t>(individual)] += 1;
        }
      }
    }
    for (int i = 1; i <= genotypes.individuals; ++i) typed[i] = p.Loci() - missing[static_cast<size_t>(i)];
    return typed;
  }
  for (int i = 1; i <= genotypes.individuals; ++i) {
    const IntegerArray& row = genotypes.genotypes[static_cast<size_t>(i)];
    for (int l = 1; l <= genotypes.loci; ++l)
      if (row[static_cast<size_t>(2 * l - 1)] != missingAlleleCode &&
          row[static_cast<size_t>(2 * l)] != missingAlleleCode)
        typed[i] += 1;
  }
  return typed;
}

double HardyWeinbergExactTwoAlleles(int32_t hom1, int32_t het, int32_t hom2) {
  // The exact test of Wigginton, Cutler and Abecasis (2005): the
  // probabilities of every heterozygote count with the same allele counts,
  // by their recurrence from the most likely count, summed over those no
  // more likely than the observed table.
  const int64_t n = int64_t{hom1} + het + hom2;
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  const int64_t rare = std::min(2 * int64_t{hom1} + het, 2 * int64_t{hom2} + het);
  const int64_t common = 2 * n - rare;
  std::vector<double> p(static_cast<size_t>(rare) + 1, 0.0);
  int64_t mid = rare * common / (2 * n);
  if ((rare & 1) != (mid & 1)) ++mid;
  p[static_cast<size_t>(mid)] = 1.0;
  double sum = 1.0;
  int64_t homRare = (rare - mid) / 2, homCommon = n - mid - homRare;
  for (int64_t h = mid; h > 1; h -= 2) {
    p[static_cast<size_t>(h - 2)] = p[static_cast<size_t>(h)] * h * (h - 1.0) /
                                    (4.0 * (homRare + 1.0) * (homCommon + 1.0));
    sum += p[static_cast<size_t>(h - 2)];
    ++homRare;
    ++homCommon;
  }
  homRare = (rare - mid) / 2;
  homCommon = n - mid - homRare;
  for (int64_t h = mid; h <= rare - 2; h += 2) {
    p[static_cast<size_t>(h + 2)] = p[static_cast<size_t>(h)] * 4.0 * homRare * homCommon / ((h + 2.0) * (h + 1.0));
    sum += p[static_cast<size_t>(h + 2)];
    --homRare;
    --homCommon;
  }
  const double observed = p[static_cast<size_t>(het)];
  double tail = 0;
  for (const double x : p)
    if (x <= observed * (1 + 1e-9)) tail += x;
  return std::min(1.0, tail / sum);
}

double HardyWeinbergMonteCarlo(const LocusGenotypeCounts& counts, int locus, int draws) {
  const size_t k = counts.alleles.size();
  if (counts.typed == 0) return std::numeric_limits<double>::quiet_NaN();
  std::vector<uint16_t> pool;
  for (size_t a = 0; a < k; ++a)
    pool.insert(pool.end(), static_cast<size_t>(counts.alleleCounts[a]), static_cast<uint16_t>(a));
  const double observed = TableLogProbability(counts.genotypeCounts, k);
  LocusStream stream{0x7461766F6C696E00ull ^ static_cast<uint64_t>(locus)};
  std::vector<int32_t> table(counts.genotypeCounts.size());
  int asExtreme = 0;
  for (int d = 0; d < draws; ++d) {
    // Fisher-Yates, then the alleles paired in order into genotypes.
    for (size_t i = pool.size() - 1; i > 0; --i) std::swap(pool[i], pool[stream.Below(i + 1)]);
    std::fill(table.begin(), table.end(), 0);
    for (size_t i = 0; i + 1 < pool.size(); i += 2)
      table[GenotypeIndex(std::min(pool[i], pool[i + 1]), std::max(pool[i], pool[i + 1]))] += 1;
    if (TableLogProbability(table, k) <= observed + 1e-9) ++asExtreme;
  }
  // The observed table counts among the tables as extreme as itself, so the
  // estimate never reaches 0: (k + 1) / (draws + 1).
  return (asExtreme + 1.0) / (draws + 1.0);
}

double HardyWeinbergP(const LocusGenotypeCounts& counts, int locus) {
  if (counts.typed == 0) return std::numeric_limits<double>::quiet_NaN();
  if (counts.alleles.size() < 2) return 1.0;
  if (counts.alleles.size() == 2)
    return HardyWeinbergExactTwoAlleles(counts.genotypeCounts[0], counts.genotypeCounts[1], counts.genotypeCounts[2]);
  return HardyWeinbergMonteCarlo(counts, locus, kHardyWeinbergDraws);
}

}  // namespace tav
