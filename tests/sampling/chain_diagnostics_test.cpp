#include <gtest/gtest.h>

#include <cmath>

#include "sampling/mcmc.h"

namespace tav {
namespace {

std::vector<double> Noise(size_t n, uint32_t seed, double shift = 0) {
  UniformGenerator g{seed};
  std::vector<double> x(n);
  for (double& v : x) v = g.Draw() + shift;
  return x;
}

TEST(ChainDiagnostics, EffectiveSampleSize) {
  EXPECT_EQ(EffectiveSampleSize({}), 0);
  EXPECT_EQ(EffectiveSampleSize(std::vector<double>(50, 3.0)), 50);
  const double white = EffectiveSampleSize(Noise(4000, 5));
  EXPECT_GT(white, 3200);
  EXPECT_LT(white, 4800);
  // Each value held for 10 samples: about a tenth of the samples count.
  std::vector<double> held;
  for (const double v : Noise(400, 9))
    for (int k = 0; k < 10; ++k) held.push_back(v);
  const double ess = EffectiveSampleSize(held);
  EXPECT_GT(ess, 4000 / 20.0);
  EXPECT_LT(ess, 4000 / 5.0);
}

TEST(ChainDiagnostics, SplitRHat) {
  // By hand: halves [1,2] [3,4] [2,3] [4,5]: W = 0.5, B = 2 x 5/3,
  // R = sqrt((0.5 W + B / 2) / W).
  EXPECT_NEAR(SplitRHat({{1, 2, 3, 4}, {2, 3, 4, 5}}), std::sqrt(23.0 / 6), 1e-12);
  // An odd length drops the middle sample; a longer trace is cut to the shortest.
  EXPECT_NEAR(SplitRHat({{1, 2, 99, 3, 4}, {2, 3, 99, 4, 5, 8}}), std::sqrt(23.0 / 6), 1e-12);
  EXPECT_LT(SplitRHat({Noise(2000, 1), Noise(2000, 2), Noise(2000, 3)}), 1.01);
  EXPECT_GT(SplitRHat({Noise(2000, 1), Noise(2000, 2, 3.0)}), 2.0);
  // A trend within one chain: the split form sees it where a whole-chain one would not.
  std::vector<double> trend(2000);
  for (size_t i = 0; i < trend.size(); ++i) trend[i] = static_cast<double>(i) / 1000.0;
  EXPECT_GT(SplitRHat({trend}), 1.5);
  EXPECT_EQ(SplitRHat({{2, 2, 2, 2}, {2, 2, 2, 2}}), 1.0);
  EXPECT_TRUE(std::isinf(SplitRHat({{2, 2, 2, 2}, {3, 3, 3, 3}})));
  EXPECT_TRUE(std::isnan(SplitRHat({{1, 2, 3}})));
  EXPECT_TRUE(std::isnan(SplitRHat({})));
}

TEST(ChainDiagnostics, PoolsTheChains) {
  ChainTrace a{1, 7, 100, 10, {1, 2, 3, 4}};
  ChainTrace b{2, 9, 100, 30, {2, 3, 4, 5}};
  const ChainDiagnostics d = DiagnoseChains({a, b});
  ASSERT_EQ(d.chains.size(), 2u);
  EXPECT_DOUBLE_EQ(d.chains[1].acceptanceRate, 0.3);
  EXPECT_EQ(d.chains[1].seed, 9u);
  EXPECT_DOUBLE_EQ(d.all.acceptanceRate, 0.2);
  EXPECT_EQ(d.all.samples, 8);
  EXPECT_DOUBLE_EQ(d.all.scoreMean, 3.0);
  EXPECT_DOUBLE_EQ(d.all.scoreEss, d.chains[0].scoreEss + d.chains[1].scoreEss);
  EXPECT_NEAR(d.splitRHat, std::sqrt(23.0 / 6), 1e-12);
  ASSERT_EQ(d.traces.size(), 2u);
  EXPECT_EQ(d.traces[1], b.scores);
}

}  // namespace
}  // namespace tav
