#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/errors.h"
#include "core/generator.h"
#include "siblings/search_parts.h"
#include "siblings/siblings.h"

namespace tav {
namespace {

// The search written plainly: seeds, then rounds of pairwise unions kept unless
// a subset of a union already kept in the round. Gives up (nullopt) after
// maxRounds rounds or past maxCandidates candidates in a round.
std::optional<IntegerArrayList> PlainSearch(const IntegerArray& members, const dna_type& g, int minimumSize,
                                            int maxRounds, size_t maxCandidates) {
  IntegerArrayList groups(1);
  const int m = Count(members);
  if (m <= 2) return groups;
  std::vector<IntegerArray> candidates;
  for (int i = 1; i <= m; ++i)
    for (int j = i + 1; j <= m; ++j)
      for (int k = j + 1; k <= m; ++k) {
        IntegerArray t = {0, members[i], members[j], members[k]};
        if (SibshipCompatible(t, g)) candidates.push_back(t);
      }
  bool merged = true;
  for (int round = 0; merged; ++round) {
    if (round == maxRounds || candidates.size() > maxCandidates) return std::nullopt;
    std::vector<IntegerArray> q;
    q.swap(candidates);
    std::vector<bool> done(q.size(), false);
    merged = false;
    const size_t len = q.size();
    for (size_t k = 0; k + 1 < len; ++k) {
      for (size_t l = k + 1; l < len; ++l) {
        IntegerArray u;
        MergeSortedUnion(q[k], q[l], u);
        if (!SibshipCompatible(u, g)) continue;
        bool subset = false;
        for (const auto& c : candidates) subset = subset || IsSubsetOf(u, c);
        if (!subset) candidates.push_back(u);
        done[k] = done[l] = true;
        merged = true;
      }
      if (!done[k] && Count(q[k]) >= minimumSize) groups.push_back(q[k]);
    }
    if (len > 0 && !done[len - 1] && Count(q[len - 1]) >= minimumSize) groups.push_back(q[len - 1]);
  }
  return groups;
}

dna_type RandomGenotypes(UniformGenerator& random, int n, int loci, int alleles) {
  dna_type g;
  g.individuals = n;
  g.loci = loci;
  g.genotypes.assign(n + 1, IntegerArray(2 * loci + 1, 0));
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 2 * loci; ++c) g.genotypes[i][c] = 1 + static_cast<int>(random.Draw() * alleles);
  OrderAllelePairs(g);
  return g;
}

// Ways of splitting the work that must not change the groups: one thread or
// several, blocks of one pair test, no pairs kept between the passes of a
// round (each block found again when the round merges), and unions tested
// member by member instead of by genotype sets.
const sibsearch::WorkPlan kPlans[] = {
    {1, 1 << 20, 1 << 24, 1 << 28}, {4, 1, 1 << 24, 1 << 28}, {3, 2, 0, 1 << 28}, {2, 7, 5, 0}, {1, 3, 1 << 24, 0}};

TEST(SiblingSearch, SameGroupsAsThePlainSearch) {
  UniformGenerator random;
  int compared = 0;
  for (int trial = 0; trial < 800; ++trial) {
    const int n = 3 + static_cast<int>(random.Draw() * 6);
    const int loci = 1 + static_cast<int>(random.Draw() * 2);
    const int alleles = 2 + static_cast<int>(random.Draw() * 3);
    const dna_type g = RandomGenotypes(random, n, loci, alleles);
    IntegerArray members(1, 0);
    for (int i = 1; i <= n; ++i)
      if (random.Draw() < 0.8) members.push_back(i);
    const int minimumSize = static_cast<int>(random.Draw() * 5);
    std::optional<IntegerArrayList> want = PlainSearch(members, g, minimumSize, 30, 300);
    if (!want) continue;
    if (Count(*want) == 0) want->clear();
    IntegerArrayList got;
    FindSiblingGroups(members, got, g, minimumSize);
    ASSERT_EQ(got, *want) << "trial " << trial;
    for (const sibsearch::WorkPlan& plan : kPlans) {
      got.clear();
      sibsearch::SearchCohort(members, got, g, minimumSize, kDefaultSiblingSearchSteps, nullptr, plan);
      ASSERT_EQ(got, *want) << "trial " << trial << ", " << plan.threads << " threads";
    }
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

// The locus test by genotype sets gives the test by member lists, also where a
// locus has more than 64 distinct genotypes or labels (sets of several words,
// labels without bits): random sets of 3 to 8 members of a cohort of 200,
// half of the sets drawn from 60 members whose alleles come from four labels
// (every rule of the test decides some of those sets).
TEST(SiblingSearch, GenotypeSetsTestLikeMemberLists) {
  UniformGenerator random;
  for (const int alleles : {3, 12, 90}) {
    dna_type g = RandomGenotypes(random, 200, 3, alleles);
    for (int i = 1; i <= 60; ++i)
      for (int c = 1; c <= 6; ++c) g.genotypes[i][c] = 1 + static_cast<int>(random.Draw() * 4);
    OrderAllelePairs(g);
    IntegerArray members = NewArray<IntegerArray>(200);
    for (int i = 1; i <= 200; ++i) members[i] = i;
    const sibsearch::GenotypeSets sets(members, g);
    int passed = 0;
    for (int trial = 0; trial < 4000; ++trial) {
      const bool family = trial % 2 == 0;
      IntegerArray group(1, 0);
      std::vector<uint64_t> a(static_cast<size_t>(sets.Stride()), 0), b = a;
      const int size = 3 + static_cast<int>(random.Draw() * 6);
      for (int k = 0; k < size; ++k) {
        const int position = static_cast<int>(random.Draw() * 60) +
                             (family ? 0 : static_cast<int>(random.Draw() * 141));
        group.push_back(position + 1);
        std::vector<uint64_t>& half = k % 2 ? a : b;
        for (int w = 0; w < sets.Stride(); ++w) half[static_cast<size_t>(w)] |= sets.Member(position)[w];
      }
      std::sort(group.begin() + 1, group.end());
      group.erase(std::unique(group.begin() + 1, group.end()), group.end());
      const bool want = SibshipCompatible(group, g);
      ASSERT_EQ(sets.Compatible(a.data(), b.data()), want) << alleles << " alleles, trial " << trial;
      passed += want;
    }
    EXPECT_GT(passed, 100) << alleles << " alleles";
  }
}

// A search whose groups would not fit the memory it may use is refused with
// a message naming that memory; with room the same search ends (here refused
// by its budget of tests instead).
TEST(SiblingSearch, GroupsBeyondTheMemoryAreRefused) {
  UniformGenerator random;
  const dna_type g = RandomGenotypes(random, 60, 1, 4);
  IntegerArray members = NewArray<IntegerArray>(60);
  for (int i = 1; i <= 60; ++i) members[i] = i;
  sibsearch::WorkPlan plan;
  plan.usableBytes = int64_t{8} << 20;
  IntegerArrayList groups;
  try {
    sibsearch::SearchCohort(members, groups, g, 3, int64_t{1} << 50, nullptr, plan);
    FAIL();
  } catch (const EInvalidInt& e) {
    EXPECT_STREQ(e.what(),
                 "The sibling search of a cohort of 60 members needs more than 4 MiB of memory: search smaller "
                 "cohorts (By group variable) or use more loci.");
  }
  plan.usableBytes = int64_t{1} << 34;
  try {
    sibsearch::SearchCohort(members, groups, g, 3, 100'000'000, nullptr, plan);
    FAIL();
  } catch (const EInvalidInt& e) {
    EXPECT_NE(std::string(e.what()).find("100000000 pair and subset tests"), std::string::npos) << e.what();
  }
}

// A limit of exactly the tests a search spends lets it end; one less refuses
// it, the same for every split of the work. So the refusals made before a
// round starts, from a lower bound of its tests, never stop a search that
// would end within its limit.
TEST(SiblingSearch, LimitOfTheTestsSpentIsEnough) {
  UniformGenerator random;
  int searched = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 8 + static_cast<int>(random.Draw() * 17);
    const dna_type g = RandomGenotypes(random, n, 2, 3 + static_cast<int>(random.Draw() * 4));
    IntegerArray members(1, 0);
    for (int i = 1; i <= n; ++i) members.push_back(i);
    IntegerArrayList want;
    long long spent = 0;
    try {
      spent = sibsearch::SearchCohort(members, want, g, 3, 10'000'000, nullptr, kPlans[0]);
    } catch (const EInvalidInt&) {
      continue;  // a runaway cohort
    }
    if (spent == 0) continue;
    for (const sibsearch::WorkPlan& plan : kPlans) {
      IntegerArrayList got;
      EXPECT_EQ(sibsearch::SearchCohort(members, got, g, 3, spent, nullptr, plan), spent) << "trial " << trial;
      EXPECT_EQ(got, want) << "trial " << trial;
      EXPECT_THROW(sibsearch::SearchCohort(members, got, g, 3, spent - 1, nullptr, plan), EInvalidInt);
    }
    ++searched;
  }
  EXPECT_GT(searched, 40);
}

}  // namespace
}  // namespace tav
