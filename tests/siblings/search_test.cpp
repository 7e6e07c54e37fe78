#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "siblings/siblings.h"

namespace tav {
namespace {

// Individuals 1..n with the allele labels of loci 1..L per row (2L values each),
// pairs put in order as the command does.
dna_type Genotypes(const std::vector<std::vector<int32_t>>& rows) {
  dna_type g;
  g.individuals = static_cast<int32_t>(rows.size());
  g.loci = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size() / 2);
  g.genotypes.assign(rows.size() + 1, IntegerArray(2 * static_cast<size_t>(g.loci) + 1, 0));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t c = 0; c < rows[i].size(); ++c) g.genotypes[i + 1][c + 1] = rows[i][c];
  OrderAllelePairs(g);
  return g;
}

IntegerArray List(std::vector<int32_t> items) {
  items.insert(items.begin(), 0);
  return items;
}

IntegerArray OneToN(int n) {
  IntegerArray all = NewArray<IntegerArray>(n);
  for (int i = 1; i <= n; ++i) all[i] = i;
  return all;
}

// ---- the one-locus test -----------------------------------------------------
struct LocusCase {
  const char* name;
  std::vector<std::vector<int32_t>> genotypes;  // one pair per individual
  bool compatible;
};

class LocusTest : public ::testing::TestWithParam<LocusCase> {};

TEST_P(LocusTest, MatchesTwoParentRule) {
  const LocusCase& c = GetParam();
  const dna_type g = Genotypes(c.genotypes);
  EXPECT_EQ(SibshipCompatibleAtLocus(OneToN(g.individuals), g, 1), c.compatible);
}

INSTANTIATE_TEST_SUITE_P(Siblings, LocusTest,
                         ::testing::ValuesIn(std::vector<LocusCase>{
                             {"DisjointHeterozygotes", {{1, 2}, {3, 4}}, true},
                             {"OneLabelInThreeGenotypesOfFourLabels", {{1, 2}, {1, 3}, {1, 4}}, false},
                             {"FiveLabels", {{1, 2}, {1, 3}, {1, 4}, {1, 5}}, false},
                             {"TwoHomozygotes", {{1, 1}, {2, 2}}, true},
                             {"ThreeHomozygotes", {{1, 1}, {2, 2}, {3, 3}}, false},
                             {"AllFourChildrenOfTwoHeterozygotes", {{1, 3}, {1, 4}, {2, 3}, {2, 4}}, true},
                             {"FifthDistinctGenotype", {{1, 2}, {3, 4}, {1, 3}, {2, 4}, {1, 4}}, false},
                             {"RepeatedGenotypesCountOnce", {{1, 3}, {2, 4}, {1, 3}, {2, 4}, {1, 3}}, true},
                             {"ReversedPairsAreTheSameGenotype", {{2, 1}, {1, 2}, {4, 3}, {3, 4}, {1, 3}}, true},
                             {"ThreeLabelsOneHomozygote", {{1, 1}, {2, 3}}, true},
                             {"FourLabelsAndAHomozygote", {{1, 1}, {2, 3}, {1, 4}}, false},
                             {"BothParentsHeterozygousForTheSamePair", {{1, 1}, {1, 2}, {2, 2}}, true},
                             {"MissingCodeIsAnOrdinaryLabel", {{0, 0}, {1, 2}, {3, 4}}, false},
                         }),
                         [](const ::testing::TestParamInfo<LocusCase>& info) { return std::string(info.param.name); });

TEST(Siblings, LocusTestReadsTheColumnsOfItsLocus) {
  // Locus 1 is compatible, locus 2 holds three homozygotes.
  const dna_type g = Genotypes({{1, 2, 1, 1}, {3, 4, 2, 2}, {1, 3, 3, 3}});
  EXPECT_TRUE(SibshipCompatibleAtLocus(OneToN(3), g, 1));
  EXPECT_FALSE(SibshipCompatibleAtLocus(OneToN(3), g, 2));
  EXPECT_FALSE(SibshipCompatible(OneToN(3), g));
  EXPECT_EQ(g.genotypes[2][1], 3);  // ordered pairs stay ordered
}

// ---- list operations --------------------------------------------------------
struct ListCase {
  std::vector<int32_t> a, b, unionAB;
  bool aInB;
};

TEST(Siblings, MergeSortedUnionAndIsSubsetOf) {
  const std::vector<ListCase> cases = {
      {{}, {1, 2}, {1, 2}, true},
      {{2, 5}, {1, 2, 5, 9}, {1, 2, 5, 9}, true},
      {{1, 3}, {2, 4}, {1, 2, 3, 4}, false},
      {{1, 2, 3}, {3, 4, 5}, {1, 2, 3, 4, 5}, false},
      {{4}, {}, {4}, false},
      {{1, 9}, {1, 2, 3}, {1, 2, 3, 9}, false},
      {{3, 7}, {3, 7}, {3, 7}, true},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " and " + ::testing::PrintToString(c.b));
    IntegerArray result = List({99});  // replaced, not appended to
    MergeSortedUnion(List(c.a), List(c.b), result);
    EXPECT_EQ(result, List(c.unionAB));
    EXPECT_EQ(IsSubsetOf(List(c.a), List(c.b)), c.aInB);
  }
  EXPECT_TRUE(IsSubsetOf(IntegerArray(), List({1})));  // an array without element 0
}

// ---- the group search -------------------------------------------------------
// One locus; records 1..4 are the four children of 1/2 x 3/4.
const std::vector<std::vector<int32_t>> kFamily = {{1, 3}, {1, 4}, {2, 3}, {2, 4}};

struct SearchCase {
  const char* name;
  std::vector<std::vector<int32_t>> genotypes;
  std::vector<int32_t> members;
  int minimumSize;
  std::vector<std::vector<int32_t>> groups;
};

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchTest, ReportsGroupsRoundByRound) {
  const SearchCase& c = GetParam();
  IntegerArrayList groups;
  FindSiblingGroups(List(c.members), groups, Genotypes(c.genotypes), c.minimumSize);
  IntegerArrayList want(1);
  for (const auto& group : c.groups) want.push_back(List(group));
  if (c.groups.empty()) want.clear();
  EXPECT_EQ(groups, want);
}

std::vector<std::vector<int32_t>> With(std::vector<std::vector<int32_t>> rows,
                                       const std::vector<std::vector<int32_t>>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Siblings, SearchTest,
    ::testing::ValuesIn(std::vector<SearchCase>{
        {"OneMember", kFamily, {2}, 0, {}},
        {"TwoCompatibleMembers", kFamily, {1, 4}, 0, {}},
        {"ThreeCompatibleMembers", kFamily, {1, 2, 4}, 0, {{1, 2, 4}}},
        {"ThreeIncompatibleMembers", {{1, 1}, {2, 2}, {3, 3}}, {1, 2, 3}, 0, {}},
        // The four triples merge into one group, listed once.
        {"FamilyOfFour", kFamily, {1, 2, 3, 4}, 0, {{1, 2, 3, 4}}},
        {"FamilyBelowMinimumSize", kFamily, {1, 2, 3, 4}, 5, {}},
        {"FamilyAtMinimumSize", kFamily, {1, 2, 3, 4}, 4, {{1, 2, 3, 4}}},
        // Members are record numbers: 5 is the (1,1) child, 3 is left out.
        {"MembersAreRecordNumbers", With(kFamily, {{1, 1}}), {1, 2, 5}, 0, {{1, 2, 5}}},
        // (1,2) (1,2) with (3,3) or with (4,4) fit, the union does not.
        {"TwoTriplesWithIncompatibleUnion", {{1, 2}, {2, 1}, {3, 3}, {4, 4}}, {1, 2, 3, 4}, 0, {{1, 2, 3}, {1, 2, 4}}},
        {"TripleBelowMinimumSize", {{1, 2}, {2, 1}, {3, 3}, {4, 4}}, {1, 2, 3, 4}, 4, {}},
        // Record 5 fits three family triples but no union: its triples are
        // reported in round one, the family in round two.
        {"UnmergedTriplesBeforeLaterRounds",
         With(kFamily, {{1, 1}}),
         {1, 2, 3, 4, 5},
         0,
         {{1, 2, 5}, {1, 3, 5}, {2, 4, 5}, {1, 2, 3, 4}}},
    }),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Cohorts whose members all pass together: without genotype columns, or all
// children of one pair of parents. The rounds would grow without practical end.
TEST(Siblings, WholeCompatibleCohortIsOneGroup) {
  std::vector<std::vector<int32_t>> noLoci(40), oneFamily;
  for (int i = 0; i < 30; ++i) oneFamily.push_back(kFamily[i % 4]);
  for (const auto& rows : {noLoci, oneFamily}) {
    const dna_type g = Genotypes(rows);
    const IntegerArray all = OneToN(g.individuals);
    IntegerArrayList groups;
    FindSiblingGroups(all, groups, g, 3);
    EXPECT_EQ(groups, (IntegerArrayList{IntegerArray(), all}));
    groups.clear();
    FindSiblingGroups(all, groups, g, g.individuals + 1);
    EXPECT_TRUE(groups.empty());
  }
}

TEST(Siblings, SearchAppendsToGroupsAlreadyFound) {
  IntegerArrayList groups;
  const dna_type g = Genotypes(kFamily);
  FindSiblingGroups(List({1, 2, 3}), groups, g, 0);
  FindSiblingGroups(List({2, 3, 4}), groups, g, 0);
  EXPECT_EQ(groups, (IntegerArrayList{IntegerArray(), List({1, 2, 3}), List({2, 3, 4})}));
}

// A cohort of all genotypes over four alleles at one locus holds a great many
// overlapping compatible sets: the search stops with a message once it has
// spent its budget of tests, instead of running for hours.
// The pair tests of a round are counted before it starts: a search whose
// round alone passes the limit is refused then, not after the limit's worth
// of tests.
TEST(Siblings, RunawaySearchStopsWithAMessage) {
  std::vector<std::vector<int32_t>> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({1 + i % 4, 1 + (i / 4) % 4});
  const dna_type g = Genotypes(rows);
  IntegerArrayList groups;
  int reports = 0;
  ProgressMeter meter([&](const ProgressReport&) { ++reports; });
  meter.Begin("Sibling groups");
  try {
    FindSiblingGroups(OneToN(g.individuals), groups, g, 0, 1'000'000, &meter);
    FAIL();
  } catch (const EInvalidInt& e) {
    EXPECT_STREQ(e.what(),
                 "The sibling search of a cohort of 40 members needs more than 1000000 pair and subset tests: "
                 "search smaller cohorts (By group variable) or use more loci.");
  }
  // A hook that throws (a stop request) ends the search at its first report.
  ProgressMeter stopping([](const ProgressReport& r) {
    if (r.fraction >= 0) throw EJobStopped("stopped");
  });
  rows.resize(12);
  const dna_type small = Genotypes(rows);
  EXPECT_THROW(FindSiblingGroups(OneToN(small.individuals), groups, small, 0, kDefaultSiblingSearchSteps, &stopping),
               EJobStopped);
  EXPECT_TRUE(groups.empty());
}

}  // namespace
}  // namespace tav
