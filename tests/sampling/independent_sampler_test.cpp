/*
 * Checks the drawing of candidate entries, where an entry's chance is proportional to 2 to the
 * power of its weight. The first test settles the plain scan, SampleByLog2Weight, by its
 * frequencies; the next uses that scan as the reference for SampleIndependentPosterior. Both sides
 * start from equal seeds and must draw in the same order, so indices, scores and final seeds are
 * compared exactly rather than statistically. The last test looks only at the progress texts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sampling/sampling.h"

namespace tav {
namespace {

// Slot 0 is a placeholder, since entries count from 1. Entry k gets the parents (k, 0), so a
// recorded parent1 reads back directly as the index drawn.
LikList ListOf(const RealArray& logLik) {
  LikList list;
  list.pairs.resize(1);
  for (int k = 1; k <= Count(logLik); ++k) list.pairs.push_back({k, 0});
  list.logLik = logLik;
  list.adjustedLogLik = logLik;
  // A constant shift keeps the ratios between entries, so it is the score that shows which of the
  // two arrays was used.
  for (int k = 1; k <= Count(logLik); ++k) list.adjustedLogLik[k] -= 1;
  return list;
}

TEST(SampleByLog2Weight, ProbabilitiesFromLog2Weights) {
  UniformGenerator g;
  int first = 0;
  const int draws = 30000;
  // The leading 0 fills the unused slot. Weights of 2^-1 and 2^-2 give the first entry 0.5 / 0.75
  // = 2/3.
  for (int k = 0; k < draws; ++k) first += SampleByLog2Weight({0, -1, -2}, g) == 1;
  EXPECT_NEAR(first / double(draws), 2.0 / 3, 0.01);
  // Very negative weights keep their ratios.
  first = 0;
  // 2^-5001 underflows to zero in a double, so the expected 2/3 needs weights taken relative to
  // each other.
  for (int k = 0; k < draws; ++k) first += SampleByLog2Weight({0, -5001, -5002}, g) == 1;
  EXPECT_NEAR(first / double(draws), 2.0 / 3, 0.01);
  // One draw per call, also for a single entry.
  UniformGenerator a, b;
  EXPECT_EQ(SampleByLog2Weight({0, -3}, a), 1);
  b.Draw();
  EXPECT_EQ(a.seed, b.seed);
}

// Long lists of the shapes that decide how much of a list's cumulative
// weights the sampler keeps: halving and slower decay (few kept, the rest
// computed in about 1 % of the draws), flat and ascending (all kept, the last
// entry drawn past them), one entry.
RealArray Shaped(int shape) {
  const struct {
    int m;
    double slope, offset;
  } shapes[] = {{60, -1.0, 0}, {300, -0.5, -7}, {50, 0, 0}, {80, 0.05, 0}, {1, 0, 3}};
  RealArray w{0};
  for (int k = 1; k <= shapes[shape].m; ++k) w.push_back(shapes[shape].offset + shapes[shape].slope * k);
  return w;
}

TEST(SampleIndependentPosterior, SameIndexAsTheScanAndOneDrawPerIndividual) {
  UniformGenerator weights;
  LikListList lists(1);
  for (int i = 1; i <= 40; ++i) {
    RealArray w{0};
    const int m = 1 + static_cast<int>(weights.Draw() * 12);
    for (int k = 1; k <= m; ++k) w.push_back(-1000 * weights.Draw() * (i % 3 == 0 ? 5 : 0.01));
    lists.push_back(ListOf(w));
  }
  for (int i = 0; i < 20; ++i) lists.push_back(ListOf(Shaped(i % 5)));
  const int n = Count(lists), samples = 1000;
  for (bool edgeCode : {false, true}) {
    TraceObj trace;
    trace.statistics = StatisticFlags{false, false, false, false, false, true, true};
    // With size 0 nothing is flushed during the run, so every sample is still in the buffer for
    // the loop below.
    trace.bufferSize = 0;
    trace.sampleCount = samples;
    UniformGenerator g, scan;
    DemographicObj d;
    SampleIndependentPosterior(lists, trace, edgeCode, d, g, {});
    ASSERT_EQ(Count(trace.buffer.pedigrees), samples * n);
    int k = 0;
    for (int s = 1; s <= samples; ++s) {
      double score = 0;
      for (int i = 1; i <= n; ++i) {
        const RealArray& w = edgeCode ? lists[i].adjustedLogLik : lists[i].logLik;
        const int index = SampleByLog2Weight(w, scan);
        ASSERT_EQ(trace.buffer.pedigrees[++k].parent1, index);
        score += w[index];
      }
      // Exact equality holds only if the sampler adds the weights in the same order, individual 1
      // to n.
      EXPECT_EQ(trace.buffer.scores[s], score);
    }
    EXPECT_EQ(g.seed, scan.seed);
  }
}

TEST(SampleIndependentPosterior, ProgressTexts) {
  LikListList lists{LikList(), ListOf({0, 0})};
  struct Case {
    int N;
    std::vector<std::string> expected;
  };
  auto percents = [](int upTo) {
    std::vector<std::string> v{"0%"};
    for (int k = 1; k <= upTo; ++k) v.push_back(std::to_string(k) + "%");
    v.push_back("100%");
    return v;
  };
  std::vector<std::string> n250 = percents(100);  // 125 ticks: the last 25 stay at 100%
  n250.insert(n250.end() - 1, 25, "100%");
  for (const Case& c : {Case{1, percents(1)}, Case{50, percents(50)}, Case{99, percents(99)}, Case{250, n250}}) {
    TraceObj trace;
    trace.statistics = StatisticFlags{false, false, false, false, false, false, false};
    trace.sampleCount = c.N;
    std::vector<std::string> seen;
    UniformGenerator g;
    SampleIndependentPosterior(lists, trace, false, DemographicObj{}, g,
                               [&](const std::string& text) { seen.push_back(text); });
    EXPECT_EQ(seen, c.expected) << c.N;
  }
}

}  // namespace
}  // namespace tav
