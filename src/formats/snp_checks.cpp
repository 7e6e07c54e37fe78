// Checks and import filters of two-allele panels: call rates per sample and
// per SNP, minor allele frequencies, Hardy-Weinberg outliers and duplicate
// samples. They read the genotypes in the packed form (allele rows of a
// two-allele table are packed first), so a duplicate search compares 64 SNPs
// a word by popcount.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/threads.h"
#include "formats/formats.h"
#include "inputs/inputs.h"

namespace tav {

namespace {

constexpr int kNamed = 3;           // places named for one kind of finding
constexpr int kScreenLoci = 256;    // SNPs of the first, quick comparison of every pair
constexpr double kScreenMaf = 0.2;  // the screen's SNPs are the informative ones when there are enough
// A pair differing at more than this share of the screen's SNPs typed in both is dropped without
// the full comparison.
constexpr double kScreenDiscordance = 0.25;

std::string Figure(double x, const char* format = "%.3g") {
  char text[32];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

std::string NameOf(const StringArray& names, int k) {
  // Names are indexed by the 1-based number itself, so slot 0 is not a name; a short list or an
  // empty name falls back to the number.
  return k < static_cast<int>(names.size()) && !names[static_cast<size_t>(k)].empty() ? names[static_cast<size_t>(k)]
                                                                                      : IntToStr(k);
}
std::string LocusName(const StringArray& locusNames, int l) {
  return l < static_cast<int>(locusNames.size()) && !locusNames[static_cast<size_t>(l)].empty()
             ? locusNames[static_cast<size_t>(l)]
             : "locus " + IntToStr(l);
}

// "HEAD: a; b; c; and N more", nothing when there are none.
void Report(StringArray& out, const std::string& head, const StringArray& places) {
  if (places.empty()) return;
  std::string text = head + ": ";
  const int count = static_cast<int>(places.size());
  // Five places give the first three, then "and 2 more".
  for (int k = 0; k < std::min(kNamed, count); ++k) text += (k ? "; " : "") + places[static_cast<size_t>(k)];
  if (count > kNamed) text += "; and " + IntToStr(count - kNamed) + " more";
  out.push_back(text);
}

// Each typed individual carries two allele copies, hence the divisor: copies of 30 and 170 among
// 100 typed give 30 / 200 = 0.15. An untyped or one-allele locus gives 0. Only the first two
// alleles are read, so filters must rule out loci with more.
double MinorAlleleFrequency(const LocusGenotypeCounts& c) {
  if (c.typed == 0) return 0;
  if (c.alleles.size() < 2) return 0;
  return static_cast<double>(std::min(c.alleleCounts[0], c.alleleCounts[1])) / (2.0 * c.typed);
}

// Sample-major bit planes of a few SNPs: per individual, words of the low and
// high bits of each code and of the typed mask, 64 SNPs a word.
struct ScreenPlanes {
  int words = 0;
  std::vector<uint64_t> lo, hi, typed;  // individual i (1-based) at (i - 1) * words
};

ScreenPlanes BuildScreen(const PackedGenotypes& p, const std::vector<int>& loci) {
  ScreenPlanes s;
  // Rounded up to whole words: 65 SNPs take 2 words, 256 take 4.
  s.words = static_cast<int>((loci.size() + 63) / 64);
  const size_t size = static_cast<size_t>(p.Individuals()) * static_cast<size_t>(s.words);
  s.lo.assign(size, 0);
  s.hi.assign(size, 0);
  s.typed.assign(size, 0);
  for (size_t k = 0; k < loci.size(); ++k)
    for (int i = 1; i <= p.Individuals(); ++i) {
      const uint8_t code = p.Get(i, loci[k]);
      // A missing genotype leaves its bit clear in all three planes. Code 0 also leaves lo and hi
      // clear, so only the typed plane tells the two apart.
      if (code == kMissingGenotype) continue;
      // With 4 words per individual, SNP k = 70 of individual 3 lies in word 2 * 4 + 1 = 9, at bit
      // 6.
      const size_t w = static_cast<size_t>(i - 1) * static_cast<size_t>(s.words) + k / 64;
      const uint64_t bit = uint64_t{1} << (k % 64);
      s.typed[w] |= bit;
      if (code & 1u) s.lo[w] |= bit;
      if (code & 2u) s.hi[w] |= bit;
    }
  return s;
}

// The screen's SNPs: evenly spread over the informative ones, else over all.
std::vector<int> ScreenLoci(const std::vector<LocusGenotypeCounts>& counts) {
  std::vector<int> informative, all;
  for (int l = 1; l < Count(counts) + 1; ++l) {
    all.push_back(l);
    if (MinorAlleleFrequency(counts[static_cast<size_t>(l)]) >= kScreenMaf) informative.push_back(l);
  }
  // Fewer than 128 informative SNPs would make too thin a screen, so then every locus is a
  // candidate.
  const std::vector<int>& from = Count(informative) >= kScreenLoci / 2 ? informative : all;
  if (Count(from) <= kScreenLoci) return from;
  std::vector<int> chosen;
  // Index k * count / 256 steps evenly through the candidates: 1000 of them give 0, 3, 7 and so on
  // up to 996. There are more than 256 here, so no index repeats. The product is taken in 64 bits
  // so that a very large panel cannot overflow it.
  for (int k = 0; k < kScreenLoci; ++k)
    chosen.push_back(from[static_cast<size_t>(static_cast<int64_t>(k) * Count(from) / kScreenLoci)]);
  return chosen;
}

// Loci typed in both and the genotypes that differ there, over every locus.
void Compare(const PackedGenotypes& p, int a, int b, int& both, int& differ) {
  both = differ = 0;
  for (int l = 1; l <= p.Loci(); ++l) {
    const uint8_t x = p.Get(a, l), y = p.Get(b, l);
    // A locus missing in either sample counts neither as typed nor as differing, so differ never
    // exceeds both.
    if (x == kMissingGenotype || y == kMissingGenotype) continue;
    ++both;
    differ += x != y;
  }
}

// The typed loci of each individual among the loci kept.
IntegerArray TypedOverLoci(const dna_type& g, int32_t missingAlleleCode, const BooleanArray& keepLocus) {
  IntegerArray typed = NewArray<IntegerArray>(g.individuals);
  for (int l = 1; l <= g.loci; ++l) {
    if (!keepLocus[l]) continue;
    for (int i = 1; i <= g.individuals; ++i) {
      if (g.IsPacked()) {
        typed[i] += g.packed->Get(i, l) != kMissingGenotype;
      } else {
        const IntegerArray& row = g.genotypes[static_cast<size_t>(i)];
        // The two alleles of locus l stand at 2l - 1 and 2l, so locus 3 is at 5 and 6. One missing
        // allele makes the whole genotype untyped, as in the packing below.
        typed[i] += row[static_cast<size_t>(2 * l - 1)] != missingAlleleCode &&
                    row[static_cast<size_t>(2 * l)] != missingAlleleCode;
      }
    }
  }
  return typed;
}

}  // namespace

// Slot 0 of the counts is unused, so fewer than two entries means no loci, which is not a panel.
// Loci with one allele or none pass.
bool IsTwoAlleleData(const std::vector<LocusGenotypeCounts>& counts) {
  if (counts.size() < 2) return false;
  for (size_t l = 1; l < counts.size(); ++l)
    if (counts[l].alleles.size() > 2) return false;
  return true;
}

// Each genotype becomes the number of copies of the locus's second label. The counts must come
// from the same genotypes, since their label order fixes the coding. A locus with three labels
// would get code 0 throughout, so callers test IsTwoAlleleData first.
PackedGenotypes PackTwoAlleleGenotypes(const dna_type& genotypes, const std::vector<LocusGenotypeCounts>& counts,
                                       int32_t missingAlleleCode) {
  if (genotypes.IsPacked()) return *genotypes.packed;
  PackedGenotypes packed(genotypes.individuals, genotypes.loci);
  for (int l = 1; l <= genotypes.loci; ++l) {
    const std::vector<int32_t>& labels = counts[static_cast<size_t>(l)].alleles;
    for (int i = 1; i <= genotypes.individuals; ++i) {
      const IntegerArray& row = genotypes.genotypes[static_cast<size_t>(i)];
      const int32_t a = row[static_cast<size_t>(2 * l - 1)], b = row[static_cast<size_t>(2 * l)];
      if (a == missingAlleleCode || b == missingAlleleCode) continue;
      // Copies of the second label seen (none when only one was seen).
      const int32_t second = labels.size() == 2 ? labels[1] : INT32_MIN;
      // With labels 1 and 3, the genotypes 1/1, 1/3 and 3/3 become 0, 1 and 2; the order of the
      // alleles within a genotype does not matter.
      packed.Set(i, l, static_cast<uint8_t>((a == second) + (b == second)));
    }
  }
  return packed;
}

namespace {

// The packed genotypes read in place, or the rows packed.
std::shared_ptr<const PackedGenotypes> PackedOf(const dna_type& genotypes,
                                                const std::vector<LocusGenotypeCounts>& counts,
                                                int32_t missingAlleleCode) {
  // Sharing the pointer avoids the copy that PackTwoAlleleGenotypes makes of data already packed.
  if (genotypes.IsPacked()) return genotypes.packed;
  return std::make_shared<const PackedGenotypes>(PackTwoAlleleGenotypes(genotypes, counts, missingAlleleCode));
}

}  // namespace

// Each pair a < b is first compared on the screen's SNPs by word operations, and only those close
// enough there are compared locus by locus. A pair the screen drops is not looked at again. The
// result is ordered by first and then by second sample, which SelectSnps depends on.
std::vector<DuplicatePair> FindDuplicateSamples(const PackedGenotypes& packed,
                                                const std::vector<LocusGenotypeCounts>& counts, int threads) {
  const int n = packed.Individuals();
  const ScreenPlanes s = BuildScreen(packed, ScreenLoci(counts));
  // One list per first sample lets the threads append without a lock, and joining the lists in
  // order makes the result independent of the thread count.
  std::vector<std::vector<DuplicatePair>> found(static_cast<size_t>(n) + 1);
  ParallelChunks(n, threads, [&](int64_t begin, int64_t end) {
    // Chunks are 0-based and half-open while individuals count from 1, hence begin + 1 to end
    // inclusive.
    for (int64_t a = begin + 1; a <= end; ++a) {
      const size_t wa = static_cast<size_t>(a - 1) * static_cast<size_t>(s.words);
      for (int b = static_cast<int>(a) + 1; b <= n; ++b) {
        const size_t wb = static_cast<size_t>(b - 1) * static_cast<size_t>(s.words);
        int both = 0, differ = 0;
        for (int w = 0; w < s.words; ++w) {
          const uint64_t t = s.typed[wa + w] & s.typed[wb + w];
          both += std::popcount(t);
          // Two codes differ if either bit plane differs. The OR counts a SNP once even when both
          // do, as for codes 1 and 2, and the mask removes SNPs untyped in either sample.
          differ += std::popcount(((s.lo[wa + w] ^ s.lo[wb + w]) | (s.hi[wa + w] ^ s.hi[wb + w])) & t);
        }
        // With 200 SNPs typed in both, 50 differences go on and 51 do not. A pair with none in
        // common on the screen passes, 0 not being above 0, and is decided by the full comparison.
        if (differ > kScreenDiscordance * both) continue;
        DuplicatePair pair{static_cast<int32_t>(a), b, 0, 0};
        Compare(packed, pair.first, pair.second, pair.typedInBoth, pair.differing);
        // The pair must share enough typed SNPs, both in number and as at least half the panel
        // (500 of 1000), so that a few chance matches between poorly typed samples do not make a
        // duplicate.
        if (pair.typedInBoth >= kDuplicateMinSnps && 2 * pair.typedInBoth >= packed.Loci() &&
            pair.differing <= kDuplicateDiscordance * pair.typedInBoth)
          found[static_cast<size_t>(a)].push_back(pair);
      }
    }
  });
  std::vector<DuplicatePair> pairs;
  for (const auto& list : found) pairs.insert(pairs.end(), list.begin(), list.end());
  return pairs;
}

// Returns no findings for empty data, for loci with more than two alleles, or for a panel below
// kSnpPanelLoci. Findings are gathered by kind and reported in a fixed order, each kind as at most
// one line.
StringArray CheckSnpData(const dna_type& genotypes, int32_t missingAlleleCode, const StringArray& names,
                         const StringArray& locusNames, int threads, bool searchDuplicates) {
  StringArray out;
  if (genotypes.individuals < 1 || genotypes.loci < 1) return out;
  const std::vector<LocusGenotypeCounts> counts = CountLocusGenotypes(genotypes, missingAlleleCode, threads);
  if (!IsTwoAlleleData(counts) || genotypes.loci < kSnpPanelLoci) return out;
  const int n = genotypes.individuals, loci = genotypes.loci;
  const std::string rate = Figure(kSnpMinCallRate);
  StringArray lowSnps, lowSamples, rare, outliers, duplicates;
  // The level is divided by the number of tests: a level of 0.05 over 1000 SNPs would flag only p
  // below 0.00005.
  const double bound = kLocusFlagLevelSnp / loci;
  std::vector<double> hardyWeinberg(static_cast<size_t>(loci) + 1);
  // Each locus writes its own slot, so the tests can run in parallel while the loop below still
  // names outliers in locus order.
  ParallelChunks(loci, threads, [&](int64_t begin, int64_t end) {
    for (int64_t l = begin + 1; l <= end; ++l)
      hardyWeinberg[static_cast<size_t>(l)] = HardyWeinbergP(counts[static_cast<size_t>(l)], static_cast<int>(l));
  });
  for (int l = 1; l <= loci; ++l) {
    const LocusGenotypeCounts& c = counts[static_cast<size_t>(l)];
    const double call = static_cast<double>(c.typed) / n;
    if (call < kSnpMinCallRate) lowSnps.push_back(LocusName(locusNames, l) + " (" + Figure(call) + ")");
    const double maf = MinorAlleleFrequency(c);
    // A frequency of 0 also comes from a SNP with no typed sample, which is likewise left out
    // here.
    if (maf > 0 && maf < kSnpMinMaf) rare.push_back(LocusName(locusNames, l) + " (" + Figure(maf) + ")");
    const double p = hardyWeinberg[static_cast<size_t>(l)];
    if (p < bound) outliers.push_back(LocusName(locusNames, l) + " (p " + Figure(p) + ")");
  }
  // Here a sample's rate is over all loci, whereas SelectSnps counts only the loci it keeps.
  const IntegerArray typed = TypedLociOfIndividuals(genotypes, missingAlleleCode);
  for (int i = 1; i <= n; ++i) {
    const double call = static_cast<double>(typed[i]) / loci;
    if (call < kSnpMinCallRate) lowSamples.push_back(NameOf(names, i) + " (" + Figure(call) + ")");
  }
  // The search visits n(n - 1) / 2 pairs, 499500 for 1000 samples, so its cost grows with the
  // square of the sample count.
  if (searchDuplicates)
    for (const DuplicatePair& d :
         FindDuplicateSamples(*PackedOf(genotypes, counts, missingAlleleCode), counts, threads))
      duplicates.push_back(NameOf(names, d.first) + " and " + NameOf(names, d.second) + " (" +
                           IntToStr(d.typedInBoth - d.differing) + " of " + IntToStr(d.typedInBoth) +
                           " SNPs typed in both alike)");
  Report(out, "SNPs with a call rate below " + rate, lowSnps);
  Report(out, "Samples with a call rate below " + rate + " of the SNPs", lowSamples);
  Report(out, "SNPs with a minor allele frequency below " + Figure(kSnpMinMaf) + " (monomorphic ones not counted)",
         rare);
  Report(out,
         "SNPs out of Hardy-Weinberg equilibrium (exact test, p below " + Figure(kLocusFlagLevelSnp) + " / " +
             IntToStr(loci) + " SNPs, Bonferroni)",
         outliers);
  Report(out,
         "Duplicate samples, the same individual sampled twice (at most " + Figure(100 * kDuplicateDiscordance) +
             " % of the SNPs typed in both differ)",
         duplicates);
  return out;
}

// Marks what to keep without changing the genotypes; an unset filter does nothing. The order is
// call rate, allele frequency, duplicates, and each step passes over what an earlier one excluded.
// The locus counts are taken once over all samples, so excluding a sample does not change any
// SNP's call rate or frequency.
SnpSelection SelectSnps(const dna_type& genotypes, int32_t missingAlleleCode, const ImportOptions::SnpFilter& filter,
                        int threads) {
  const int n = genotypes.individuals, loci = genotypes.loci;
  SnpSelection s;
  s.keepLocus.assign(static_cast<size_t>(loci) + 1, 1);
  s.keepIndividual.assign(static_cast<size_t>(n) + 1, 1);
  s.twinOf.assign(static_cast<size_t>(n) + 1, 0);
  // Both flag arrays count from 1; clearing slot 0 keeps it from passing as a kept locus or
  // sample.
  s.keepLocus[0] = s.keepIndividual[0] = 0;
  const std::vector<LocusGenotypeCounts> counts = CountLocusGenotypes(genotypes, missingAlleleCode, threads);
  // The loci are SNPs only in a panel of two-allele loci; there alone the
  // duplicate search runs.
  const bool panel = IsTwoAlleleData(counts);
  const auto snps = [panel](int count) {
    return IntToStr(count) + (panel ? (count == 1 ? " SNP" : " SNPs") : (count == 1 ? " locus" : " loci"));
  };
  const auto samples = [](int count) { return IntToStr(count) + (count == 1 ? " sample" : " samples"); };
  // SNPs first, so that a sample's call rate counts the SNPs kept.
  int keptLoci = loci;
  if (filter.minCallRate) {
    int dropped = 0;
    for (int l = 1; l <= loci; ++l)
      if (s.keepLocus[l] && counts[static_cast<size_t>(l)].typed < *filter.minCallRate * n) {
        s.keepLocus[l] = 0;
        ++dropped;
      }
    keptLoci -= dropped;
    int droppedSamples = 0;
    const IntegerArray kept = TypedOverLoci(genotypes, missingAlleleCode, s.keepLocus);
    // A rate equal to the minimum is kept. If no locus is left, the test is 0 < 0 and no sample is
    // excluded.
    for (int i = 1; i <= n; ++i)
      if (kept[i] < *filter.minCallRate * keptLoci) {
        s.keepIndividual[i] = 0;
        ++droppedSamples;
      }
    s.memoLines.push_back("Minimum call rate " + FloatToStr(*filter.minCallRate) + ": " + snps(dropped) + " of " +
                          IntToStr(loci) + " and " + samples(droppedSamples) + " of " + IntToStr(n) + " excluded.");
  }
  if (filter.minMaf) {
    int dropped = 0, kept = 0;
    for (int l = 1; l <= loci; ++l) {
      const LocusGenotypeCounts& c = counts[static_cast<size_t>(l)];
      // In mixed data, loci with more than two alleles stay untouched and are not in the total
      // given in the memo line.
      if (!s.keepLocus[l] || c.alleles.size() > 2) continue;
      ++kept;
      // A one-allele locus has frequency 0 and goes under any positive minimum, though
      // CheckSnpData does not list it as rare.
      if (MinorAlleleFrequency(c) < *filter.minMaf) {
        s.keepLocus[l] = 0;
        ++dropped;
      }
    }
    if (panel || kept)
      s.memoLines.push_back("Minimum minor allele frequency " + FloatToStr(*filter.minMaf) + ": " + snps(dropped) +
                            " of " + IntToStr(kept) + (panel ? "" : " with two alleles") + " excluded.");
  }
  if (filter.excludeDuplicates) {
    int pairs = 0, dropped = 0;
    if (panel) {
      for (const DuplicatePair& d :
           FindDuplicateSamples(*PackedOf(genotypes, counts, missingAlleleCode), counts, threads)) {
        // If 1, 2 and 3 are all alike, the pairs (1, 2) and (1, 3) exclude 2 and 3 as twins of 1,
        // and (2, 3) is skipped. Because pairs come ordered by first sample, a sample is excluded
        // before its own pairs are reached, so twinOf always names a kept one. If 1 already failed
        // the call rate, 2 stays and 3 becomes its twin.
        if (!s.keepIndividual[d.first] || !s.keepIndividual[d.second]) continue;
        ++pairs;
        s.keepIndividual[d.second] = 0;
        s.twinOf[d.second] = d.first;
        ++dropped;
      }
    }
    s.memoLines.push_back(panel ? "Duplicate samples: " + IntToStr(pairs) + (pairs == 1 ? " pair" : " pairs") +
                                      " found, " + samples(dropped) + " excluded (the later of each pair)."
                                : "Duplicate samples: not searched (the search compares panels of two-allele loci).");
  }
  return s;
}

}  // namespace tav
