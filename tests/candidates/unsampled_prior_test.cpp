// The unsampled-parent prior against the designed equal entry weights, by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "candidates/candidates.h"

namespace tav {
namespace {

// Offspring 1 (age 0) with candidates 2..5 (age 1: two females, two males)
// and 6 (age 5, outside the window 1..2).
DemographicObj Demographic() {
  DemographicObj d;
  d.hasAges = d.hasSexes = true;
  d.ages = {0, 0, 1, 1, 1, 1, 5};
  d.sexes = {0, 1, 1, 1, 2, 2, 2};
  d.ageDifferenceMin = 1;
  d.ageDifferenceMax = 2;
  return d;
}

LikListList Lists() {
  LikListList lists(2);
  for (const ParentPair p : {ParentPair{0, 0}, ParentPair{2, 0}, ParentPair{4, 0}, ParentPair{2, 4}})
    lists[1].AddEntry(p, -10.0, 0.0, 0.0);
  return lists;
}

TEST(UnsampledParentPrior, AddsTheLogPriorRatioOfFoundersAndSingles) {
  const DemographicObj d = Demographic();
  struct Case {
    bool useSex;
    double u;
    double founder, single;  // added to the founder and to a single entry
  };
  // u = 0.2: log2(u / (1 - u)) = -2. With sexes: 2 dams, 2 sires; without:
  // 4 candidates for each slot of an unordered pair (founder halved).
  const Case cases[] = {
      {true, 0.2, -4 + 1 + 1, -2 + 1},
      {false, 0.2, -4 + 2 + 2 - 1, -2 + 2},
      {true, 0.5, 2, 1},
  };
  for (const Case& c : cases) {
    LikListList lists = Lists();
    ApplyUnsampledParentPrior(lists, d, c.useSex, c.u, PriorType::Uniform);
    const LikList& l = lists[1];
    EXPECT_DOUBLE_EQ(l.logLik[1], -10 + c.founder) << c.useSex << " " << c.u;
    EXPECT_DOUBLE_EQ(l.logLik[2], -10 + c.single);
    EXPECT_DOUBLE_EQ(l.logLik[3], -10 + c.single);
    EXPECT_DOUBLE_EQ(l.logLik[4], -10);
    EXPECT_DOUBLE_EQ(l.adjustedLogLik[1] - l.logLik[1], Lists()[1].adjustedLogLik[1] - Lists()[1].logLik[1]);
  }
}

// Edge Code and Block Code already charge log2 of the choices of a single or
// a pair: only the kinds' masses u^2 : 2u(1-u) : (1-u)^2 are added.
TEST(UnsampledParentPrior, StructuralPriorsGetOnlyTheKindMasses) {
  for (const PriorType prior : {PriorType::EdgeCode, PriorType::BlockCode})
    for (const bool useSex : {true, false}) {
      LikListList lists = Lists();
      ApplyUnsampledParentPrior(lists, Demographic(), useSex, 0.2, prior);
      const LikList& l = lists[1];
      EXPECT_DOUBLE_EQ(l.logLik[1], -10 - 4);  // 2 log2(0.2 / 0.8)
      EXPECT_DOUBLE_EQ(l.logLik[2], -10 - 2 + 1);
      EXPECT_DOUBLE_EQ(l.adjustedLogLik[3], -10 - 2 + 1);
      EXPECT_DOUBLE_EQ(l.logLik[4], -10);
    }
}

TEST(UnsampledParentPrior, OffOutsideTheOpenUnitInterval) {
  for (const double u : {0.0, 1.0, -0.5, std::nan("")}) {
    LikListList lists = Lists();
    ApplyUnsampledParentPrior(lists, Demographic(), true, u, PriorType::EdgeCode);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(lists[1].logLik[k], -10.0) << u;
  }
}

}  // namespace
}  // namespace tav
