// Cycles of parent links: components, and breaking them at the cheapest link.
#include <gtest/gtest.h>

#include <map>

#include "sampling/sampling.h"

namespace tav {
namespace {

// Options from a table: individual -> (pair, weight) in any order.
PairOptionSource Options(std::map<int, std::vector<PairOption>> table) {
  // The table is captured by value, so the returned source stays usable after the argument is
  // gone.
  return [table](int32_t i, std::vector<PairOption>& out) {
    // Clearing first means an individual absent from the table gets an empty list, not the options
    // left from an earlier call.
    out.clear();
    if (auto it = table.find(i); it != table.end()) out = it->second;
  };
}

TEST(CycleComponents, NumbersEachComponentHoldingACycle) {
  // 1 <-> 2, 3 its own parent, 4 -> 5 -> 6 -> 4, 7 a child of 1 (no cycle).
  const PedigreeType p = {{}, {2, 0}, {1, 0}, {3, 0}, {5, 0}, {0, 6}, {4, 0}, {1, 2}};
  const IntegerArray c = CycleComponents(p);
  // Component numbers are compared only with zero and with each other, so the numbering order is
  // free to change.
  EXPECT_NE(c[1], 0);
  EXPECT_EQ(c[1], c[2]);
  EXPECT_NE(c[3], 0);
  EXPECT_NE(c[3], c[1]);
  EXPECT_EQ(c[4], c[5]);
  EXPECT_EQ(c[5], c[6]);
  // Record 7 descends from a cycle but is not on one, so it keeps 0.
  EXPECT_EQ(c[7], 0);
}

TEST(BreakPedigreeCycles, TheMemberLosingLeastTakesItsBestAcyclicOption) {
  struct Case {
    const char* what;
    PedigreeType pedigree;
    std::map<int, std::vector<PairOption>> options;
    PedigreeType expected;
    double change;
  };
  // In the three-cycle, 3 cannot take its heaviest option, parent 2, because 2 already has parent
  // 3. Parent 4 is next, and -1.5 - (-1) gives -0.5. In the last case 1 and 2 would each lose 2,
  // so 1 gives way; 3 loses 1 against 4's 3, and the changes sum to -3.
  const Case cases[] = {
      {"no cycle: nothing changes", {{}, {0, 0}, {1, 0}}, {{2, {{{1, 0}, -5}, {{0, 0}, -9}}}}, {{}, {0, 0}, {1, 0}}, 0},
      {"pair: 2 loses 1 bit by becoming a founder, 1 would lose 3",
       {{}, {2, 0}, {1, 0}},
       {{1, {{{2, 0}, -5}, {{0, 0}, -8}}}, {2, {{{1, 0}, -5}, {{0, 0}, -6}}}},
       {{}, {2, 0}, {0, 0}},
       -1},
      {"three-cycle: 3 moves to parent 4, outside the cycle",
       {{}, {2, 0}, {3, 0}, {1, 0}, {0, 0}},
       {{1, {{{2, 0}, -1}, {{0, 0}, -9}}},
        {2, {{{3, 0}, -1}, {{0, 0}, -9}}},
        {3, {{{1, 0}, -1}, {{4, 0}, -1.5}, {{2, 0}, 0}, {{0, 0}, -9}}}},
       {{}, {2, 0}, {3, 0}, {4, 0}, {0, 0}},
       -0.5},
      {"no option left: the founder pair", {{}, {1, 0}}, {}, {{}, {0, 0}}, 0},
      {"two components broken in one call; ties go to the lower record",
       {{}, {2, 0}, {1, 0}, {4, 0}, {3, 0}},
       {{1, {{{2, 0}, -2}, {{0, 0}, -4}}},
        {2, {{{1, 0}, -2}, {{0, 0}, -4}}},
        {3, {{{4, 0}, -2}, {{0, 0}, -3}}},
        {4, {{{3, 0}, -2}, {{0, 0}, -5}}}},
       {{}, {0, 0}, {1, 0}, {0, 0}, {3, 0}},
       -3},
  };
  for (const Case& c : cases) {
    // Breaking edits the pedigree in place, so each case works on a copy.
    PedigreeType p = c.pedigree;
    EXPECT_DOUBLE_EQ(BreakPedigreeCycles(p, Options(c.options)), c.change) << c.what;
    EXPECT_EQ(p, c.expected) << c.what;
    const IntegerArray left = CycleComponents(p);
    for (int i = 1; i <= Count(p); ++i) EXPECT_EQ(left[i], 0) << c.what << " record " << i;
  }
}

// A sampled pedigree with a cycle is recorded without it; one without a
// cycle is recorded as drawn.
TEST(BreakPedigreeCycles, RecordingBreaksTheCyclesOfASampleOnly) {
  LikListList lists(3);
  for (int i = 1; i <= 2; ++i) {
    lists[i].AddEntry(ParentPair{3 - i, 0}, -4.0, 0.0, 0.0);
    // Becoming a founder costs record 1 three units but record 2 only one, so 2 loses its parent.
    lists[i].AddEntry(ParentPair{0, 0}, i == 1 ? -7.0 : -5.0, 0.0, 0.0);
  }
  TraceObj trace;
  // With size 0 nothing is flushed while recording, so both samples can be inspected in the
  // buffer.
  trace.bufferSize = 0;
  trace.statistics.completePedigree = true;
  trace.statistics.score = true;
  trace.cycleLists = &lists;
  trace.cycleScoreIsWeights = true;
  DemographicObj d;
  d.ages = {0, -1, -1};
  RecordSampleStatistics(trace, PedigreeType{{}, {2, 0}, {1, 0}}, d, -8);
  RecordSampleStatistics(trace, PedigreeType{{}, {2, 0}, {0, 0}}, d, -9);
  EXPECT_EQ(trace.buffer.pedigrees, (PedigreeType{{}, {2, 0}, {0, 0}, {2, 0}, {0, 0}}));
  // The first score becomes -8 + (-5 - -4) = -9; the second is stored unchanged. Element 0 is a
  // placeholder.
  EXPECT_EQ(trace.buffer.scores, (RealArray{0, -9, -9}));
}

TEST(AllAgesUnknown, OnlyWhenNoAgeIsKnown) {
  DemographicObj d;
  // Records start at 1, so the 0 in front is no known age; -1 marks an unknown one.
  d.ages = {0, -1, -1};
  EXPECT_TRUE(AllAgesUnknown(d));
  d.ages = {0, -1, 3};
  EXPECT_FALSE(AllAgesUnknown(d));
}

}  // namespace
}  // namespace tav
