#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "candidates/candidates.h"
#include "core/generator.h"

namespace tav {
namespace {

// The tables count from 1 and slot 0 is padding, so the first tuple becomes individual 1 with ID
// 101. The members stay open: a test may change freq, table or options after construction, and the
// next Build works on the changed values.
struct Case {
  dna_type table;
  DemographicObj demo;
  frequency_list freq;
  CandidateOptions options;
  LikListList lists;
  // individuals given as (age, sex, alleles of one locus); K alleles uniform
  Case(const std::vector<std::tuple<int, int, int, int>>& people, int K, double minAge = 1, double maxAge = 1) {
    const int n = static_cast<int>(people.size());
    table.individuals = n;
    table.loci = 1;
    // Each row has three columns: 0 is unused, 1 and 2 hold the two alleles of the single locus.
    table.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(3, 0));
    demo.ages = NewArray<IntegerArray>(n);
    demo.sexes = NewArray<IntegerArray>(n);
    demo.ids = NewArray<IntegerArray>(n);
    for (int i = 1; i <= n; ++i) {
      auto [age, sex, a, b] = people[static_cast<size_t>(i - 1)];
      demo.ages[i] = age;
      demo.sexes[i] = sex;
      demo.ids[i] = 100 + i;
      table.genotypes[i][1] = a;
      table.genotypes[i][2] = b;
    }
    demo.ageDifferenceMin = minAge;
    demo.ageDifferenceMax = maxAge;
    freq.assign(2, RealArray(static_cast<size_t>(K) + 1, 1.0 / K));
    freq[1][0] = 0;
    options.threads = 1;
  }
  // Builds the lists of the whole population, not just that of i, so a test can read c.lists for
  // other individuals afterwards. The result refers into lists, which a second Build fills again,
  // so finish with the old reference before calling it.
  const LikList& Build(int i, bool useSex = false) {
    BuildCandidateLists(lists, table, demo, useSex, freq, options);
    return lists[i];
  }
};

// Drops the unused slot 0. That slot must exist, because begin() + 1 on an empty vector is
// undefined.
std::vector<ParentPair> PairsOf(const LikList& list) { return {list.pairs.begin() + 1, list.pairs.end()}; }

TEST(BuildCandidateLists, NoCompatibleCandidateGivesTheFounderOnly) {
  // With a window of 1 to 1, individual 1 (age 1) needs a candidate of age 2, and the others have
  // ages 1 and 5. The founder is a single choice, hence log2 1 = 0.
  Case c({{1, 0, 1, 1}, {1, 0, 1, 1}, {5, 0, 1, 1}}, 2);
  const LikList& list = c.Build(1);
  ASSERT_EQ(Count(list.pairs), 1);
  EXPECT_EQ(list.pairs[1], (ParentPair{0, 0}));
  EXPECT_EQ(list.logChoices[1], 0);
  EXPECT_EQ(list.enabled[1], 1);
}

TEST(BuildCandidateLists, DesignedWindowTakesExactlyOneYearOlder) {
  // Individuals 2 and 4 are one year older than individual 1; individual 3 is two years older and
  // stays out. With K = 1 each likelihood is 1, so the entries tie and keep their build order.
  Case c({{1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {2, 0, 1, 1}}, 1);
  EXPECT_EQ(PairsOf(c.Build(1)), (std::vector<ParentPair>{{0, 0}, {2, 0}, {4, 0}, {2, 4}}));
  // Exactly one compatible candidate of individual 2: D = P = 1.
  const LikList& two = c.lists[2];
  ASSERT_EQ(Count(two.pairs), 2);
  EXPECT_EQ(two.logChoices[2], 0);
}

TEST(BuildCandidateLists, NeverItsOwnCandidateAndUnknownAgesAdmitEveryone) {
  // A window of 0 to 0 makes an individual's own age fit, so nothing but the explicit exclusion of
  // itself keeps it off its list. Age -1 means unknown and works both ways: individual 3 is a
  // candidate of 1, and 1 and 2 are candidates of 3.
  Case c({{1, 0, 1, 1}, {1, 0, 1, 1}, {-1, 0, 1, 1}}, 1, 0, 0);
  EXPECT_EQ(PairsOf(c.Build(1)), (std::vector<ParentPair>{{0, 0}, {2, 0}, {3, 0}, {2, 3}}));
  EXPECT_EQ(PairsOf(c.lists[3]), (std::vector<ParentPair>{{0, 0}, {1, 0}, {2, 0}, {1, 2}}));
  EXPECT_DOUBLE_EQ(c.lists[3].logChoices[2], 1);  // D = 2
}

TEST(BuildCandidateLists, SexRuleCountsAndSkipsPairs) {
  // Three candidates: two of sex 2, one of sex 1: P = 3 - 0 - 1 = 2.
  Case c({{1, 0, 1, 1}, {2, 2, 1, 1}, {2, 2, 1, 1}, {2, 1, 1, 1}}, 1);
  const LikList& list = c.Build(1, true);
  // The pair {2, 3} is missing because both have sex 2. One founder and three singles come first,
  // so entry 5 is the pair {2, 4}.
  EXPECT_EQ(PairsOf(list), (std::vector<ParentPair>{{0, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 4}, {3, 4}}));
  EXPECT_DOUBLE_EQ(list.logChoices[5], 1);               // log2 P
  EXPECT_DOUBLE_EQ(list.logChoices[2], std::log2(3.0));  // log2 D
  EXPECT_DOUBLE_EQ(list.adjustedLogLik[5], list.logLik[5] - 1);
  EXPECT_EQ(Count(c.Build(1, false).pairs), 7);  // without sexes all three pairs
}

TEST(BuildCandidateLists, RejectedSingleIsNeverPartOfAPair) {
  // Offspring (1, 2): candidates 2 (1, 1) and 4 (2, 2) fit as singles; candidate 3 (3, 3) is
  // rejected as a single, so no pair holds it.
  Case c({{1, 0, 1, 2}, {2, 0, 1, 1}, {2, 0, 3, 3}, {2, 0, 2, 2}}, 3);
  // The pair passes on 1 and 2 for certain, log2 1 = 0. A single reaches log2(1/3) and the founder
  // log2(2/9), so the pair sorts first.
  const LikList& list = c.Build(1);
  ASSERT_EQ(Count(list.pairs), 4);
  EXPECT_EQ(list.pairs[1], (ParentPair{2, 4}));  // the pair explains the offspring best
  for (int k = 1; k <= 4; ++k) EXPECT_NE(list.pairs[k].parent1, 3);
}

TEST(BuildCandidateLists, SortedByLogLikWithTiesInBuildOrder) {
  // All candidates homozygous for allele 1 of K = 1: every entry has logLik 0.
  Case c({{1, 0, 1, 1}, {2, 0, 1, 1}, {2, 0, 1, 1}}, 1);
  EXPECT_EQ(PairsOf(c.Build(1)), (std::vector<ParentPair>{{0, 0}, {2, 0}, {3, 0}, {2, 3}}));
  // With K = 4, a pair of two (1, 2) parents explains offspring (1, 2) best.
  Case d({{1, 0, 1, 2}, {2, 0, 1, 2}, {2, 0, 1, 2}}, 4);
  // The pair gives 0.5 * 0.5 + 0.5 * 0.5 = 0.5, each single 0.5 * 0.25 + 0.5 * 0.25 = 0.25, and
  // the founder 2 * 0.25 * 0.25 = 0.125. The logs are therefore -1, -2, -2 and -3.
  const LikList& list = d.Build(1);
  EXPECT_EQ(list.pairs[1], (ParentPair{2, 3}));
  for (int k = 2; k <= Count(list.pairs); ++k) EXPECT_GE(list.logLik[k - 1], list.logLik[k]);
}

TEST(SortCandidateList, EdgeCodePutsAFounderAheadOfABetterSingle) {
  LikList list;
  list.AddEntry({0, 0}, -10, 0, 0);
  // The raw values put the single first, -9 against -10. Charging its choice among three gives -9
  // - 1.585 = -10.585, which falls behind the founder; the second argument of the sort selects
  // this adjusted key.
  list.AddEntry({1, 0}, -9, std::log2(3.0), 0);  // D = 3
  SortCandidateList(list, false);
  EXPECT_EQ(list.pairs[1], (ParentPair{1, 0}));
  SortCandidateList(list, true);
  EXPECT_EQ(list.pairs[1], (ParentPair{0, 0}));
  EXPECT_EQ(list.logLik[1], -10);  // the columns move together
}

TEST(SortCandidateList, EqualsTheBubbleSort) {
  UniformGenerator g;
  for (int round = 0; round < 50; ++round) {
    const int m = 1 + static_cast<int>(g.Draw() * 30);
    LikList list;
    // The keys are whole numbers from -4 to 0, so lists of up to 30 entries hold many equal ones
    // and an unstable sort would show.
    for (int k = 1; k <= m; ++k) list.AddEntry({k, 0}, -static_cast<int>(g.Draw() * 5), 0, 0);  // many ties
    std::vector<ParentPair> bubble = list.pairs;
    RealArray key = list.logLik;
    // The reference sort swaps neighbours on a strict less-than, so equal keys never pass each
    // other. After pass p the last p places are settled, which is why the inner loop gets shorter.
    for (int p = 1; p <= m - 1; ++p)
      for (int k = 2; k <= m - p + 1; ++k)
        if (key[k - 1] < key[k]) {
          std::swap(key[k - 1], key[k]);
          std::swap(bubble[k - 1], bubble[k]);
        }
    SortCandidateList(list, false);
    EXPECT_EQ(list.pairs, bubble);
  }
}

// A random population of 120 in four cohorts, 4 loci of 3 alleles, one miscall.
Case RandomPopulation() {
  // A default generator starts from the same seed each time, so repeated calls return equal
  // populations and their lists can be compared.
  UniformGenerator g;
  std::vector<std::tuple<int, int, int, int>> people;
  for (int i = 0; i < 120; ++i)
    people.emplace_back(i / 30, 1 + (i % 2), 1 + static_cast<int>(g.Draw() * 3), 1 + static_cast<int>(g.Draw() * 3));
  Case c(people, 3, 1, 3);
  c.options.errors.maxMiscall = 1;
  c.options.errors.maxCombined = 1;
  return c;
}

// Compares the columns by their bytes, not with ==, so 0.0 and -0.0 count as different and a NaN
// equals its own copy. Sizes are compared first, which keeps memcmp within both arrays.
bool SameColumns(const LikList& a, const LikList& b) {
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
  };
  // The nested apply opens both tuples as parameter packs and folds over them in step, first
  // column with first column. A column added to ColumnsOf is thus compared without a change here.
  return std::apply(
      [&](const auto&... x) {
        return std::apply([&](const auto&... y) { return (same(x, y) && ...); }, LikList::ColumnsOf(b));
      },
      LikList::ColumnsOf(a));
}

// Two-allele loci, unknown ages: offspring 1 heterozygous everywhere, its
// full sibling 2 identical to it (full siblings share both alleles at a
// quarter of the loci, a parent never needs to), parent 3 homozygous. At the
// loci of a rare second allele the sibling explains the offspring better than
// no parent does, so with the parent unsampled the sibling takes its place.
// The rule leaves the sibling out and keeps the parent, on the rows and on the
// packed screen alike.
TEST(BuildCandidateLists, ExcludeRelativesLeavesOutALikelierFullSibling) {
  const int L = 20;  // loci 1..10 of frequencies 0.5 and 0.5, 11..20 of 0.9 and 0.1
  auto family = [](int n) {
    dna_type table;
    table.individuals = n;
    table.loci = L;
    table.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * L + 1, 0));
    for (int l = 1; l <= L; ++l) {
      for (int i = 1; i <= std::min(n, 2); ++i) table.genotypes[i][2 * l - 1] = 1, table.genotypes[i][2 * l] = 2;
      if (n >= 3) table.genotypes[3][2 * l - 1] = table.genotypes[3][2 * l] = l <= L / 2 ? 1 + l % 2 : 2;
    }
    return table;
  };
  frequency_list freq(L + 1, RealArray{0, 0.5, 0.5});
  for (int l = L / 2 + 1; l <= L; ++l) freq[static_cast<size_t>(l)] = {0, 0.9, 0.1};
  DemographicObj demo;
  demo.ages = {0, -1, -1, -1};
  demo.sexes = {0, 0, 0, 0};
  demo.ids = {0, 101, 102, 103};

  const dna_type all = family(3);
  const RelationshipLikelihoods likelihoods(all, freq, 0.01, 0.01);
  EXPECT_TRUE(LikelierOtherRelative(likelihoods, demo, 1, 2));
  EXPECT_FALSE(LikelierOtherRelative(likelihoods, demo, 1, 3));
  // Ages that rule the siblings out (two years apart with a window of 1..1)
  // leave the parent-offspring likelihood alone.
  DemographicObj aged = demo;
  aged.hasAges = true;
  aged.ages = {0, 1, 3, 2};
  aged.ageDifferenceMin = aged.ageDifferenceMax = 1;
  EXPECT_FALSE(LikelierOtherRelative(likelihoods, aged, 1, 2));

  for (const bool packed : {false, true}) {
    CandidateOptions options;
    options.threads = 1;
    options.screenPanels = packed;
    options.errors = {1, 1, 1, 0.01, 0.01};
    LikListList lists;
    const dna_type pair = family(2);  // the parent unsampled
    BuildCandidateLists(lists, pair, demo, false, freq, options);
    EXPECT_EQ(PairsOf(lists[1]), (std::vector<ParentPair>{{2, 0}, {0, 0}})) << packed;
    BuildCandidateLists(lists, all, demo, false, freq, options);
    EXPECT_EQ(Count(lists[1].pairs), 4) << packed;  // the founder, two singles, the pair (2, 3)
    options.excludeRelatives = true;
    BuildCandidateLists(lists, pair, demo, false, freq, options);
    EXPECT_EQ(PairsOf(lists[1]), (std::vector<ParentPair>{{0, 0}})) << packed;
    BuildCandidateLists(lists, all, demo, false, freq, options);
    EXPECT_EQ(PairsOf(lists[1]), (std::vector<ParentPair>{{3, 0}, {0, 0}})) << packed;
    EXPECT_EQ(PairsOf(lists[3]).size(), 4u) << packed;  // both offspring stay its candidates
  }
}

TEST(BuildCandidateLists, ByteIdenticalWhateverTheThreadCount) {
  Case one = RandomPopulation();
  one.Build(1);
  // The single-threaded lists are the reference. The counts include 5 and 16, which do not divide
  // the 120 individuals evenly.
  for (int threads : {2, 5, 16}) {
    Case many = RandomPopulation();
    many.options.threads = threads;
    many.Build(1);
    ASSERT_EQ(many.lists.size(), one.lists.size());
    for (size_t i = 1; i < one.lists.size(); ++i) EXPECT_TRUE(SameColumns(one.lists[i], many.lists[i])) << i;
  }
}

TEST(BuildCandidateLists, StopsAtTheEntryLimitWithAMessage) {
  Case c = RandomPopulation();
  c.options.threads = 4;
  // The youngest cohort alone has 90 candidates each within the window of 1 to 3, so the limit is
  // soon passed. The error must reach the calling thread although four threads build.
  c.options.entryLimit = 500;
  try {
    c.Build(1);
    FAIL() << "no limit";
  } catch (const ECandidateError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 500 entries"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("age difference"), std::string::npos);
  }
  EXPECT_GT(CandidateEntryLimit(), 1000000);
}

TEST(BuildCandidateLists, FounderLocusOfProbabilityZeroNamesTheLowestIndividual) {
  Case c({{1, 0, 1, 1}, {2, 0, 1, 2}, {2, 0, 2, 2}, {3, 0, 1, 1}}, 2);
  // Individuals 2 and 3 both carry allele 2, so both have founder probability 0. With four threads
  // either may be met first, yet the message must name individual 2.
  c.freq[1] = {0, 1.0, 0.0};  // allele 2 has frequency 0
  for (int threads : {1, 4}) {
    c.options.threads = threads;
    try {
      c.Build(1);
      FAIL() << "no failure";
    } catch (const ECandidateError& e) {
      EXPECT_STREQ(e.what(), "Individual 2 (ID 102) cannot be a founder: an allele at locus 1 has frequency 0");
    }
  }
}

TEST(BuildCandidateLists, FounderFailureGoesBeforeTheEntryLimitWhateverTheThreadCount) {
  // The last individual cannot be a founder; the lists of the others already
  // exceed the limit. The message must not depend on which thread got where.
  Case c = RandomPopulation();
  // Index 4 is new to freq[1], whose slots run from 0 to 3 until the push_back below; without that
  // the allele would lie beyond the frequencies instead of having frequency 0.
  c.table.genotypes[120][1] = 4;
  c.freq[1].push_back(0.0);  // allele 4 of frequency 0
  c.options.entryLimit = 200;
  for (int threads : {1, 3, 8}) {
    c.options.threads = threads;
    try {
      c.Build(1);
      FAIL() << "no failure";
    } catch (const ECandidateError& e) {
      EXPECT_STREQ(e.what(), "Individual 120 (ID 220) cannot be a founder: an allele at locus 1 has frequency 0")
          << threads;
    }
  }
}

}  // namespace
}  // namespace tav
