// Incremental code lengths against their closed forms.
#include "sampling/code_lengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/generator.h"
#include "tests/sampling/mcmc_test_helpers.h"

namespace tav::mcmc_testing {

// Entries keep the order given, and the first one becomes entry 1, since the lists are indexed
// from 1. A test that adds individual i with entry 1 therefore gets the first TestEntry written
// for it.
LikList MakeLikList(const std::vector<TestEntry>& entries) {
  LikList list;
  list.Reset();
  for (const TestEntry& e : entries) list.AddEntry({e.parent1, e.parent2}, e.logLik, e.logChoices, e.codeLength);
  return list;
}

// The problem is a pure function of its arguments: one generator serves every draw in a fixed
// order, so adding, dropping or moving a draw changes the problem that each seed stands for.
// Individuals, loci and alleles count from 1, and the alleles of locus l sit at 2l-1 and 2l of a
// genotype row.
RandomProblem MakeRandomProblem(int32_t n, int32_t loci, int32_t alleles, uint32_t seed) {
  RandomProblem p;
  UniformGenerator g{seed};
  // Gives 0 to k-1, which relies on Draw staying below 1; callers add 1 where they need an index
  // from 1.
  auto draw = [&g](int32_t k) { return static_cast<int32_t>(g.Draw() * k); };
  p.frequencies = NewArray<frequency_list>(loci);
  for (int32_t l = 1; l <= loci; ++l) p.frequencies[l] = RealArray(alleles + 1, 1.0 / alleles);
  p.genotypes.individuals = n;
  p.genotypes.loci = loci;
  p.genotypes.genotypes.assign(n + 1, IntegerArray(2 * loci + 1));
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t a = 1; a <= 2 * loci; ++a) p.genotypes.genotypes[i][a] = draw(alleles + 1);  // 0 = missing
  }
  p.lists = NewArray<LikListList>(n);
  for (int32_t i = 1; i <= n; ++i) {
    // The founder entry comes first in every list, so entry 1 means no parents here and adding
    // everyone's first entry starts from a pedigree of founders only.
    std::vector<TestEntry> entries{{0, 0, -10.0 * g.Draw(), 0, 0}};
    const int32_t candidates = draw(4);  // 0..3 single parents, all pairs of them
    std::vector<int32_t> singles;
    for (int32_t k = 0; k < candidates; ++k) {
      const int32_t u = 1 + draw(n);
      // An individual is not its own parent, and a repeated draw is dropped, so a list may hold
      // fewer single parents than candidates.
      if (u == i || std::find(singles.begin(), singles.end(), u) != singles.end()) continue;
      singles.push_back(u);
      entries.push_back({u, 0, -10.0 * g.Draw(), 2.0, 5.0 * g.Draw()});
    }
    for (size_t a = 0; a < singles.size(); ++a) {
      for (size_t b = a + 1; b < singles.size(); ++b) {
        // Pairs are stored smaller record first, and each unordered pair occurs once. Three single
        // parents give three pairs, so a list has at most 1 + 3 + 3 = 7 entries. The two draws run
        // left to right because they stand in braces.
        entries.push_back({std::min(singles[a], singles[b]), std::max(singles[a], singles[b]), -10.0 * g.Draw(), 3.0,
                           5.0 * g.Draw()});
      }
    }
    p.lists[i] = MakeLikList(entries);
  }
  return p;
}

namespace {

// Log2 of a binomial coefficient as a sum of ratios, which avoids large factorials: total 10 and
// chosen 2 give log2(10/1) + log2(9/2) = log2(45). Nothing chosen gives 0. The total is a floating
// value because it may itself be a binomial coefficient.
long double Log2Binomial(long double total, int64_t chosen) {
  long double sum = 0;
  for (int64_t j = 0; j < chosen; ++j) sum += std::log2((total - j) / (j + 1));
  return sum;
}

// Zero counts must add 0; evaluated directly, 0 * log2(0) would be NaN and spoil the whole sum.
long double XLog2X(long double x) { return x > 0 ? x * std::log2(x) : 0; }

}  // namespace

// Computes the three lengths from the current assignments alone, with no running state, so that
// rounding or a wrong update in the incremental code can't carry over into the expected values.
// Sums are kept in long double and rounded once on return.
ClosedForms RecomputeCodeLengths(const LikListList& lists, const IntegerArray& cur, const dna_type& genotypes,
                                 const frequency_list& frequencies) {
  const int32_t n = Count(lists);
  const int32_t loci = genotypes.loci;
  std::vector<std::vector<long double>> counts(loci + 1);
  // One counter for each allele index, with slot 0 for missing alleles. A locus past the frequency
  // table has slot 0 only, so its genotypes must be all 0 or the counting below would run past the
  // end.
  for (int32_t l = 1; l <= loci; ++l) counts[l].assign(l <= Count(frequencies) ? frequencies[l].size() : 1, 0);
  long double coded = 0;
  long double transmission = 0;
  std::map<std::pair<int32_t, int32_t>, int32_t> links;
  for (int32_t i = 1; i <= n; ++i) {
    const ParentPair pair = lists[i].pairs[cur[i]];
    // Sorting the parents makes (u, v) and (v, u) the same link and leaves three cases: hi 0 is a
    // founder, lo 0 with hi above 0 a single parent, lo above 0 a pair.
    const int32_t lo = std::min(pair.parent1, pair.parent2);
    const int32_t hi = std::max(pair.parent1, pair.parent2);
    const IntegerArray& g = genotypes.genotypes[i];
    if (hi > 0) {
      transmission += lists[i].codeLength[cur[i]];
      links[{lo, hi}] += 1;
    }
    // With two parents no allele is counted; such an individual costs only its transmission length
    // and its share of the block length.
    if (lo > 0) continue;
    // This is a count per locus, the same at every locus, so it is raised once for the individual
    // and not inside the loop.
    coded += hi == 0 ? 2 : 1;
    for (int32_t l = 1; l <= loci; ++l) {
      const int32_t a1 = std::min(g[2 * l - 1], g[2 * l]);
      const int32_t a2 = std::max(g[2 * l - 1], g[2 * l]);
      if (hi == 0) {
        counts[l][a1] += 1;
        counts[l][a2] += 1;
      } else {
        const IntegerArray& p = genotypes.genotypes[hi];
        // The smaller allele is taken as inherited if the parent has it, and the other one is
        // counted. If the parent lacks it, the smaller allele itself is counted, whether or not
        // the parent has the larger one.
        counts[l][(a1 == p[2 * l - 1] || a1 == p[2 * l]) ? a2 : a1] += 1;
      }
    }
  }
  long double allele = 0;
  for (int32_t l = 1; l <= loci; ++l) {
    // Each locus costs N log2 N minus the sum of c log2 c over its allele counts. One heterozygous
    // founder gives 2 log2 2 - 0 = 2 bits, a homozygous one 2 - 2 = 0.
    allele += XLog2X(coded);
    for (long double c : counts[l]) allele -= XLog2X(c);
  }
  std::vector<int64_t> blockSizes(n + 1, 0);
  int64_t single = 0;
  for (const auto& [link, size] : links) {
    // blockSizes[s] is the number of links with exactly s offspring.
    blockSizes[size] += 1;
    if (link.first == 0) single += 1;
  }
  const int64_t k = static_cast<int64_t>(links.size());
  // The block length is log2 of a product: the choices of single parents among n, of pairs among
  // n(n-1)/2, the k! orders of the links, and for each size s the choice of blockSizes[s]
  // offspring sets among C(n, s).
  long double block = Log2Binomial(n, single) + Log2Binomial(static_cast<long double>(n) * (n - 1) / 2, k - single);
  for (int64_t j = 2; j <= k; ++j) block += std::log2(static_cast<long double>(j));
  long double subsets = 1;  // C(n, s)
  for (int32_t s = 1; s <= n; ++s) {
    // Steps from C(n, s-1) to C(n, s); for n = 10 the values run 10, 45, 120.
    subsets = subsets * (n - s + 1) / s;
    block += Log2Binomial(subsets, blockSizes[s]);
  }
  return {static_cast<double>(allele), static_cast<double>(transmission), static_cast<double>(block)};
}

namespace {

// A run's code-length state for lists, with the entry each individual has in it.
struct StateFixture {
  // Held by reference, so the problem must outlive the fixture. It is declared before s because
  // the state is built from it.
  const RandomProblem& p;
  CodeLengthState s;
  // Entry 0 means not assigned, which is how every individual starts.
  IntegerArray cur = IntegerArray(p.lists.size(), 0);

  explicit StateFixture(const RandomProblem& problem, bool mdl = true, bool block = true)
      : p(problem), s(p.lists, p.genotypes, p.frequencies, mdl, block) {}
  const EntropyStateObj& state() const { return s.Lengths(); }
  // Doesn't take out an earlier assignment: call Remove first, or the individual is counted twice
  // while cur remembers only the new entry.
  void Add(int32_t i, int32_t c) {
    s.AddAssignment(i, c);
    cur[i] = c;
  }
  void Remove(int32_t i) {
    s.RemoveAssignment(i, cur[i]);
    cur[i] = 0;
  }
  void AddAllFirst() {
    for (int32_t i = 1; i <= Count(p.lists); ++i) Add(i, 1);
  }
};

// A problem of hand-made lists over a genotype table of n individuals.
RandomProblem HandMade(int32_t n, int32_t loci, std::vector<std::vector<TestEntry>> lists) {
  // Genotypes come from a fixed seed and individuals without a given list keep their random one.
  // Tests that depend on alleles overwrite the rows before they build a StateFixture.
  RandomProblem p = MakeRandomProblem(n, loci, 4, 1);
  for (size_t i = 0; i < lists.size(); ++i) p.lists[i + 1] = MakeLikList(lists[i]);
  return p;
}

// The gain is the change of x log2 x when a count goes up or down by one, so adding from 2 gives 3
// log2 3 - 2 and removing from 3 gives its negative. The ends at 0 and 1 must be exact zeros, not
// NaN.
TEST(CodeLengthGain, ValuesAtTheEnds) {
  EXPECT_EQ(AddCodeLengthGain(0), 0.0);
  EXPECT_EQ(AddCodeLengthGain(1), 2.0);
  EXPECT_EQ(RemoveCodeLengthGain(1), 0.0);
  EXPECT_EQ(RemoveCodeLengthGain(2), -2.0);
  EXPECT_DOUBLE_EQ(AddCodeLengthGain(2), 3 * std::log2(3.0) - 2);
  EXPECT_DOUBLE_EQ(RemoveCodeLengthGain(3), 2 - 3 * std::log2(3.0));
}

TEST(AlleleCodeLength, FirstFounderCostsTwoBitsPerHeterozygousLocus) {
  RandomProblem p = HandMade(2, 3, {{{0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0}}});
  p.genotypes.genotypes[1] = {0, 1, 2, 3, 1, 4, 2};
  p.genotypes.genotypes[2] = {0, 1, 1, 3, 3, 2, 2};
  // Each founder gets a fresh state, so it is the first one coded: individual 1 is heterozygous at
  // all three loci (3 x 2 bits), individual 2 at none.
  for (int32_t who : {1, 2}) {
    StateFixture f(p);
    f.Add(who, 1);
    EXPECT_DOUBLE_EQ(f.state().alleleCodeLength, who == 1 ? 6.0 : 0.0);
    EXPECT_EQ(f.state().codedAlleleCount, 2);
    EXPECT_EQ(f.state().transmissionCodeLength, 0.0);
  }
}

TEST(AlleleCodeLength, SingleParentCodesTheAlleleItDoesNotExplain) {
  RandomProblem p = HandMade(2, 2, {{{2, 0, 0, 0, 1.5}}, {{0, 0, 0, 0, 0}}});
  p.genotypes.genotypes[1] = {0, 3, 2, 4, 3};  // smaller allele 2 not in (3, 4); 3 in (3, 1)
  p.genotypes.genotypes[2] = {0, 3, 4, 3, 1};
  StateFixture f(p);
  // Only the offspring is added. The parent's alleles are read from the genotype table, so the
  // parent needs no assignment of its own.
  f.Add(1, 1);
  EXPECT_EQ(f.s.AlleleCount(1, 2), 1);
  EXPECT_EQ(f.s.AlleleCount(1, 3), 0);
  EXPECT_EQ(f.s.AlleleCount(2, 4), 1);
  EXPECT_EQ(f.s.AlleleCount(2, 3), 0);
  EXPECT_EQ(f.state().codedAlleleCount, 1);
  EXPECT_DOUBLE_EQ(f.state().transmissionCodeLength, 1.5);
}

TEST(BlockCodeLength, TenIndividualsSharingAPair) {
  const TestEntry pair35{3, 5, 0, 0, 0};
  const TestEntry pair53{5, 3, 0, 0, 0};
  const TestEntry founder{0, 0, 0, 0, 0};
  RandomProblem p = HandMade(10, 1, {{pair35}, {pair53}, {founder}});
  StateFixture f(p);
  // A founder forms no link, so it leaves the block length at 0 and the lookup finds nothing.
  f.Add(3, 1);
  EXPECT_EQ(f.state().blockCodeLength, 0.0);
  EXPECT_EQ(f.state().linkCount, 0);
  EXPECT_EQ(f.s.FindParentLink(3, 5), 0);
  f.Add(1, 1);
  // The first link: log2 of 1! for the order, of the 10 x 9 / 2 = 45 possible pairs, and of the 10
  // possible offspring sets of size one.
  EXPECT_DOUBLE_EQ(f.state().blockCodeLength, std::log2(1.0) + std::log2(45.0) + std::log2(10.0));
  EXPECT_NEAR(f.state().blockCodeLength, 8.81, 0.005);
  const double first = f.state().blockCodeLength;
  f.Add(2, 1);
  // The second offspring names the parents in the other order and must join the same link. Only
  // the offspring set changes, from one of 10 singles to one of C(10, 2) = 45 doubles, hence 45 /
  // 10 = 4.5.
  EXPECT_DOUBLE_EQ(f.state().blockCodeLength - first, std::log2(4.5));
  EXPECT_NE(f.s.FindParentLink(3, 5), 0);
  EXPECT_EQ(f.s.FindParentLink(5, 3), f.s.FindParentLink(3, 5));
  EXPECT_EQ(f.s.LinkOffspring(5, 3), 2);
  EXPECT_EQ(f.state().linkCount, 1);
  EXPECT_EQ(f.state().linkKindCounts[2], 1);
  EXPECT_EQ(f.state().blockSizeCounts[2], 1);
  EXPECT_EQ(f.state().blockSizeCounts[1], 0);
}

TEST(CodeLengthState, NoFlagsChangeNothing) {
  const RandomProblem p = MakeRandomProblem(6, 2, 3, 5);
  StateFixture f(p, false, false);
  // Takes the last entry, which has parents wherever the list offers any, so the zeros below don't
  // come merely from adding founders.
  for (int32_t i = 1; i <= 6; ++i) f.Add(i, Count(p.lists[i].pairs));
  EXPECT_EQ(f.state().alleleCodeLength, 0.0);
  EXPECT_EQ(f.state().codedAlleleCount, 0);
  EXPECT_EQ(f.state().linkCount, 0);
  EXPECT_EQ(f.state().blockCodeLength, 0.0);
}

// Every count the state keeps, through its accessors.
struct Counts {
  EntropyStateObj lengths;
  std::vector<int32_t> alleles;
  std::map<std::pair<int32_t, int32_t>, int32_t> links;
  // Compares whole-number counts only; the lengths are sums of rounded terms and depend on the
  // order of the steps, so the test checks those with a tolerance.
  bool operator==(const Counts& o) const {
    return lengths.codedAlleleCount == o.lengths.codedAlleleCount &&
           lengths.blockSizeCounts == o.lengths.blockSizeCounts && lengths.linkKindCounts == o.lengths.linkKindCounts &&
           lengths.linkCount == o.lengths.linkCount && alleles == o.alleles && links == o.links;
  }
};

Counts CountsOf(const StateFixture& f) {
  Counts c;
  c.lengths = f.state();
  for (int32_t l = 1; l <= f.p.genotypes.loci; ++l) {
    for (int32_t a = 0; a <= Count(f.p.frequencies[l]); ++a) c.alleles.push_back(f.s.AlleleCount(l, a));
  }
  const int32_t n = Count(f.p.lists);
  for (int32_t lo = 0; lo <= n; ++lo) {
    // Starting at 1 for lo = 0 skips (0, 0), which is no link, while still covering the single
    // parents (0, hi).
    for (int32_t hi = std::max(lo, 1); hi <= n; ++hi) {
      if (f.s.LinkOffspring(lo, hi) > 0) c.links[{lo, hi}] = f.s.LinkOffspring(lo, hi);
    }
  }
  return c;
}

TEST(CodeLengthState, AddThenRemoveRestoresEveryCount) {
  const RandomProblem p = MakeRandomProblem(12, 3, 4, 77);
  StateFixture before(p);
  before.AddAllFirst();
  for (int32_t i = 1; i <= 12; ++i) {
    for (int32_t c = 1; c <= Count(p.lists[i].pairs); ++c) {
      StateFixture f(p);
      f.AddAllFirst();
      const int32_t first = f.cur[i];
      f.Remove(i);
      f.Add(i, c);
      f.Remove(i);
      f.Add(i, first);
      EXPECT_TRUE(CountsOf(f) == CountsOf(before)) << "individual " << i << " entry " << c;
      EXPECT_NEAR(f.state().alleleCodeLength, before.state().alleleCodeLength, 1e-9);
      EXPECT_NEAR(f.state().transmissionCodeLength, before.state().transmissionCodeLength, 1e-9);
      EXPECT_NEAR(f.state().blockCodeLength, before.state().blockCodeLength, 1e-9);
    }
  }
}

// A few hundred random remove/add steps; after each the state equals the
// closed forms, and the same steps with every term evaluated directly give
// the same bits.
void ExpectRandomStepsMatchClosedForms(const RandomProblem& p, uint32_t seed) {
  StateFixture f(p);
  StateFixture untabled(p);
  // Dropped before the first addition, so that every term of this state is evaluated directly from
  // the start.
  untabled.s.DropLookups();
  f.AddAllFirst();
  untabled.AddAllFirst();
  UniformGenerator g{seed};
  const int32_t n = Count(p.lists);
  for (int step = 0; step < 400; ++step) {
    const int32_t i = 1 + static_cast<int32_t>(g.Draw() * n);
    const int32_t c = 1 + static_cast<int32_t>(g.Draw() * Count(p.lists[i].pairs));
    f.Remove(i);
    f.Add(i, c);
    untabled.Remove(i);
    untabled.Add(i, c);
    const ClosedForms want = RecomputeCodeLengths(p.lists, f.cur, p.genotypes, p.frequencies);
    ASSERT_NEAR(f.state().alleleCodeLength, want.allele, 1e-8) << "seed " << seed << " step " << step;
    ASSERT_NEAR(f.state().transmissionCodeLength, want.transmission, 1e-8);
    ASSERT_NEAR(f.state().blockCodeLength, want.block, 1e-8) << "seed " << seed << " step " << step;
    // Exact equality on purpose: a looked-up term has to be the very double that direct evaluation
    // gives, or the two runs would drift apart.
    ASSERT_EQ(f.state().alleleCodeLength, untabled.state().alleleCodeLength);
    ASSERT_EQ(f.state().blockCodeLength, untabled.state().blockCodeLength);
  }
}

TEST(CodeLengthState, RandomStepsMatchTheClosedForms) {
  for (uint32_t seed : {3u, 11u, 2024u}) {
    ExpectRandomStepsMatchClosedForms(MakeRandomProblem(12, 3, 4, seed), seed);
  }
}

// A frequency table of fewer loci than the genotypes: the loci past it have
// no allele index, every allele there was recoded as missing.
TEST(CodeLengthState, LociPastTheFrequenciesCodeOnlyMissingAlleles) {
  RandomProblem p = MakeRandomProblem(12, 3, 4, 8);
  // Leaves the unused slot 0 and locus 1, so loci 2 and 3, alleles 3 to 6 of each row, have no
  // frequencies and are set to missing below.
  p.frequencies.resize(2);
  for (int32_t i = 1; i <= 12; ++i) {
    for (int32_t a = 3; a <= 6; ++a) p.genotypes.genotypes[i][a] = 0;
  }
  ExpectRandomStepsMatchClosedForms(p, 8);
}

// The updates written out plainly, as a chain without move scoring makes them:
// every removal and addition changes the fields in place, a rejected move is
// undone by removing the new entry and adding the old one again.
struct PlainUpdates {
  explicit PlainUpdates(const RandomProblem& problem) : p(problem), n(Count(problem.lists)) {
    sizes.assign(n + 1, 0);
    inverse = BuildInverseBinomials(n);
    counts.resize(p.genotypes.loci + 1);
    for (int32_t l = 1; l <= p.genotypes.loci; ++l) {
      counts[l].assign(l <= Count(p.frequencies) ? p.frequencies[l].size() : 1, 0);
    }
  }
  // Sign is +1 to add entry c of individual i and -1 to take it out. The order and grouping of the
  // floating-point operations below are part of what is tested, since the results are compared bit
  // for bit.
  void Update(int32_t i, int32_t c, int sign) {
    const ParentPair pair = p.lists[i].pairs[c];
    const int32_t lo = std::min(pair.parent1, pair.parent2), hi = std::max(pair.parent1, pair.parent2);
    UpdateAlleles(i, lo, hi, sign);
    if (hi > 0) transmission += sign * p.lists[i].codeLength[c];
    if (hi > 0) UpdateBlock(lo, hi, sign);
  }
  void UpdateAlleles(int32_t i, int32_t lo, int32_t hi, int sign) {
    if (lo > 0) return;
    auto gain = [sign](int32_t a) { return sign > 0 ? AddCodeLengthGain(a) : RemoveCodeLengthGain(a); };
    const IntegerArray& g = p.genotypes.genotypes[i];
    // Each locus starts from the same total, so coded is changed only after the loop.
    const int32_t total = coded;
    for (int32_t l = 1; l <= p.genotypes.loci; ++l) {
      const int32_t a1 = std::min(g[2 * l - 1], g[2 * l]), a2 = std::max(g[2 * l - 1], g[2 * l]);
      if (hi == 0) {
        // A founder's two alleles go in one after the other, the second seeing the counts the
        // first left. This matters when both are the same: from empty counts a homozygote adds 0
        // and then 2 - 2 = 0, a heterozygote 0 and then 2 - 0 = 2.
        allele += gain(total) - gain(counts[l][a1]);
        counts[l][a1] += sign;
        allele += gain(total + sign) - gain(counts[l][a2]);
        counts[l][a2] += sign;
      } else {
        const IntegerArray& q = p.genotypes.genotypes[hi];
        const int32_t b = (a1 == q[2 * l - 1] || a1 == q[2 * l]) ? a2 : a1;
        allele += gain(total) - gain(counts[l][b]);
        counts[l][b] += sign;
      }
    }
    coded += sign * (hi == 0 ? 2 : 1);
  }
  void UpdateBlock(int32_t lo, int32_t hi, int sign) {
    const double nd = n;
    const double choices = lo == 0 ? nd : nd * (nd - 1) / 2;
    int32_t& kind = kinds[lo == 0 ? 1 : 2];
    int32_t& s = offspring[{lo, hi}];
    if (sign > 0 && s == 0) {
      // A new link multiplies k! by the new k, and each log below it is the ratio of C(N, m+1) to
      // C(N, m), which is (N - m) / (m + 1). The logs use the counts before they are raised.
      block += std::log2(static_cast<double>(++links));
      block += std::log2((choices - kind) / (kind + 1.0));
      ++kind;
      block += std::log2((nd - sizes[1]) / (sizes[1] + 1.0));
      ++sizes[1];
    } else if (sign < 0 && s == 1) {
      // The last offspring leaves, so the link goes too. These are the inverse ratios of the
      // branch above, again taken with the counts before they drop.
      block -= std::log2(static_cast<double>(links--));
      block += std::log2(kind / (choices - kind + 1));
      --kind;
      block += std::log2(sizes[1] / (nd - sizes[1] + 1));
      --sizes[1];
    } else {
      // The link stays and its block moves from size s to s + sign. Both binomial ratios are
      // divided by C(n, s), with r its inverse, so the large binomials themselves never appear.
      // With n = 10, s = 1, m = 1, m1 = 0 the growing case gives 9 / 2 = 4.5.
      const double m = sizes[s], m1 = sizes[s + sign], r = inverse[s];
      block += sign > 0 ? std::log2((m / (m1 + 1)) * ((nd - s) / (s + 1) - m1 * r) / (1 - (m - 1) * r))
                        : std::log2((m / (m1 + 1)) * (s / (nd - s + 1) - m1 * r) / (1 - (m - 1) * r));
      --sizes[s];
      ++sizes[s + sign];
    }
    s += sign;
  }
  const RandomProblem& p;
  int32_t n;
  double allele = 0, transmission = 0, block = 0;
  // Kinds is indexed by the number of parents in a link, 1 or 2; slot 0 is unused.
  int32_t coded = 0, links = 0, kinds[3] = {0, 0, 0};
  std::vector<int32_t> sizes;
  RealArray inverse;
  std::vector<std::vector<int32_t>> counts;
  std::map<std::pair<int32_t, int32_t>, int32_t> offspring;
};

// Lists where some individual has both orders of a parent set: (u, 0) and
// (0, u), (u, v) and (v, u) are one link, so a move can leave and join it.
RandomProblem WithMirroredEntries(RandomProblem p) {
  // Only every second individual gets mirrored entries, so lists with and without them are both
  // exercised.
  for (int32_t i = 1; i <= Count(p.lists); i += 2) {
    std::vector<TestEntry> entries;
    const LikList& list = p.lists[i];
    for (int32_t c = 1; c <= Count(list.pairs); ++c) {
      const ParentPair q = list.pairs[c];
      entries.push_back({q.parent1, q.parent2, list.logLik[c], list.logChoices[c], list.codeLength[c]});
      // The founder entry has no mirror. The copy has its own code length of 1.0, so a move
      // between the two orders keeps the link but still changes the transmission length.
      if (q.parent1 > 0) entries.push_back({q.parent2, q.parent1, list.logLik[c], list.logChoices[c], 1.0});
    }
    p.lists[i] = MakeLikList(entries);
  }
  return p;
}

// Scored moves, taken or dropped at random, against the plain updates: the
// same bits for every length after each move and the same counts. The
// lengths are read only after every third move, so that runs of dropped
// moves leave their undo sums to the next scoring.
TEST(CodeLengthState, ScoredMovesGiveTheBitsOfRemoveAndAdd) {
  // Past 32 loci the single-parent masks leave the entry records.
  const std::pair<uint32_t, int32_t> cases[] = {{5u, 4}, {19u, 4}, {400u, 4}, {23u, 40}};
  for (const auto& [seed, loci] : cases) {
    const RandomProblem p = WithMirroredEntries(MakeRandomProblem(14, loci, 3, seed));
    StateFixture f(p);
    PlainUpdates plain(p);
    for (int32_t i = 1; i <= 14; ++i) {
      f.Add(i, 1);
      plain.Update(i, 1, +1);
    }
    UniformGenerator g{seed};
    PendingMove move;
    for (int step = 0; step < 2000; ++step) {
      const int32_t i = 1 + static_cast<int32_t>(g.Draw() * 14);
      const int32_t to = 1 + static_cast<int32_t>(g.Draw() * Count(p.lists[i].pairs));
      const int32_t from = f.cur[i];
      // Staying put is not a move, so nothing is scored or undone, and the comparison at the end
      // of the step is skipped too.
      if (to == from) continue;
      f.s.ScoreMove(i, from, to, move);
      plain.Update(i, from, -1);
      plain.Update(i, to, +1);
      // The scored lengths must be right before the move is accepted or rejected, as they are what
      // a decision would rest on.
      ASSERT_EQ(move.after.allele, plain.allele) << "seed " << seed << " step " << step;
      ASSERT_EQ(move.after.transmission, plain.transmission);
      ASSERT_EQ(move.after.block, plain.block) << "seed " << seed << " step " << step;
      if (g.Draw() < 0.3) {
        f.s.AcceptMove(move);
        f.cur[i] = to;
      } else {
        f.s.RejectMove(move);
        // Undoing by the reverse steps may not bring back the earlier bits, because each addition
        // rounds. The state has to carry the same rounding residue after RejectMove, not just
        // return to its old values.
        plain.Update(i, to, -1);
        plain.Update(i, from, +1);
      }
      if (step % 3 != 0) continue;
      ASSERT_EQ(f.state().alleleCodeLength, plain.allele) << "seed " << seed << " step " << step;
      ASSERT_EQ(f.state().transmissionCodeLength, plain.transmission);
      ASSERT_EQ(f.state().blockCodeLength, plain.block);
      ASSERT_EQ(f.state().codedAlleleCount, plain.coded);
      ASSERT_EQ(f.state().linkCount, plain.links);
      ASSERT_EQ(f.state().blockSizeCounts, plain.sizes);
    }
    // Matching the plain updates shows only that both agree; the closed forms check that the
    // lengths are still correct after 2000 steps, within the rounding gathered on the way.
    const ClosedForms want = RecomputeCodeLengths(p.lists, f.cur, p.genotypes, p.frequencies);
    EXPECT_NEAR(f.state().blockCodeLength, want.block, 1e-8);
    EXPECT_NEAR(f.state().alleleCodeLength, want.allele, 1e-8);
  }
}

}  // namespace
}  // namespace tav::mcmc_testing
