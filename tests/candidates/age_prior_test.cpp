// The soft age prior by hand: the share of confident parents at each age
// difference over the candidates there, keeping the window's mass.
#include <gtest/gtest.h>

#include <cmath>

#include "candidates/candidates.h"

namespace tav {
namespace {

TEST(AgePrior, ConfidentLinksOverCandidatesKeepTheMass) {
  // Record 1 (age 0) with the parent 2 (age 1) far above no parent; 3 and 4
  // (age 2) candidates too. Window 1..2, no sexes.
  DemographicObj d;
  d.hasAges = true;
  d.ages = {0, 0, 1, 2, 2};
  d.sexes = {0, 0, 0, 0, 0};
  d.ageDifferenceMin = 1;
  d.ageDifferenceMax = 2;
  LikListList lists(5);
  lists[1].AddEntry(ParentPair{2, 0}, -5.0, 0.0, 0.0);
  lists[1].AddEntry(ParentPair{3, 4}, -9.0, 0.0, 0.0);
  lists[1].AddEntry(ParentPair{0, 0}, -20.0, 0.0, 0.0);
  for (int i = 2; i <= 4; ++i) lists[i].AddEntry(ParentPair{0, 0}, -10.0, 0.0, 0.0);
  const AgePrior prior = EstimateAgePrior(lists, d, false, 1, 2);
  EXPECT_EQ(prior.links, 1);
  // Candidates per offspring: N(1) = 3/4, N(2) = 2/4, M = 5/4; links 1.5 and
  // 0.5 of 2: w(1) = 1.25 x 0.75 / 0.75, w(2) = 1.25 x 0.25 / 0.5.
  EXPECT_DOUBLE_EQ(prior.log2Weight[0][0], std::log2(1.25));
  EXPECT_DOUBLE_EQ(prior.log2Weight[0][1], std::log2(0.625));
  EXPECT_NEAR(0.75 * std::exp2(prior.log2Weight[0][0]) + 0.5 * std::exp2(prior.log2Weight[0][1]), 1.25, 1e-12);
  ApplyAgePrior(lists, d, false, prior);
  EXPECT_DOUBLE_EQ(lists[1].logLik[1], -5 + std::log2(1.25));
  EXPECT_DOUBLE_EQ(lists[1].adjustedLogLik[2], -9 + 2 * std::log2(0.625));
  EXPECT_DOUBLE_EQ(lists[1].logLik[3], -20);
}

}  // namespace
}  // namespace tav
