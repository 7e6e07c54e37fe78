// The study's arithmetic: tolerance suggestions, replicate streams, scoring
// against the reference and the monotone calibration, each checked by hand.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/frequencies.h"
#include "job/job.h"
#include "study/study.h"

namespace tav {
namespace {

// One row of inputs and expected limits. The limits for dropouts and for miscalls are equal in
// each row, so they share maxSingle.
struct ToleranceCase {
  int loci;
  double dropout, miscall;
  int maxSingle, maxCombined;
};

// lambda = loci x (dropout + 2 miscall); the quantiles from the Poisson sums:
// 0.3: P(0)=.741, P(<=1)=.963, P(<=2)=.9964; 0.6: .549, .878, .977, .9966;
// 0.1: .905, .9953; 0.05: .9512, .9988; 1.5: .223, .558, .809, .934, .981, .9955.
TEST(SuggestTolerance, QuantilesOfThePoissonCountForLociAndRates) {
  // The first row has lambda 10 x (0.01 + 0.02) = 0.3. The expected limits fit the smallest count
  // whose sum reaches 0.95 for a single kind of error, here 1 with .963, and 0.99 for the combined
  // one, here 2 with .9964.
  const ToleranceCase cases[] = {
      {10, 0.01, 0.01, 1, 2},   {20, 0.01, 0.01, 2, 3}, {10, 0.01, 0.0, 1, 1},
      {5, 0.005, 0.0025, 0, 1}, {50, 0.01, 0.01, 4, 5}, {10, 0.0, 0.0, 0, 0},
  };
  for (const ToleranceCase& c : cases) {
    const ToleranceSuggestion s = SuggestTolerance(c.loci, c.dropout, c.miscall);
    EXPECT_EQ(s.maxDropout, c.maxSingle) << c.loci << " loci, " << c.dropout << ", " << c.miscall;
    EXPECT_EQ(s.maxMiscall, c.maxSingle) << c.loci;
    EXPECT_EQ(s.maxCombined, c.maxCombined) << c.loci;
  }
}

TEST(ReplicateStreams, JumpAheadEqualsDrawingAndStreamsAreDisjointStretches) {
  UniformGenerator g;
  g.seed = 77;
  for (int k = 0; k < 1000; ++k) g.Draw();
  EXPECT_EQ(AdvanceGenerator(77, 1000), g.seed);
  EXPECT_EQ(AdvanceGenerator(77, 0), 77u);
  EXPECT_EQ(AdvanceGenerator(5, uint64_t{1} << 32), 5u);  // one full cycle
  EXPECT_EQ(ReplicateGenerator(9, 1, 4).seed, 9u);
  // Four replicates divide the cycle of 2^32 draws into stretches of 2^30, so replicate 3 starts
  // after two of them.
  EXPECT_EQ(ReplicateGenerator(9, 3, 4).seed, AdvanceGenerator(9, 2 * (uint64_t{1} << 30)));
  EXPECT_NE(ReplicateGenerator(9, 2, 4).seed, ReplicateGenerator(10, 2, 4).seed);
}

TEST(ReplicateStreams, SeedTextIsAnIntegerOfThirtyTwoBits) {
  // The accepted texts are the two ends of the range, and blanks around the number are allowed.
  // 4294967296 is the first value too large.
  EXPECT_EQ(ReadSeed("0"), 0u);
  EXPECT_EQ(ReadSeed(" 4294967295 "), 4294967295u);
  for (const char* bad : {"", "x", "1.5", "-1", "4294967296", "12345678901", "1e3"})
    EXPECT_THROW(ReadSeed(bad), EInvalidInt) << bad;
}

TEST(ScoreAssignments, ExactSetsAndLinksIgnoreParentOrder) {
  // Entry 0 is a placeholder because records count from 1. Records 1 and 2 are founders, 3 and 4
  // have both parents and 5 has one, which makes 2 + 2 + 1 = 5 true links.
  PedigreeType reference = {{}, {0, 0}, {0, 0}, {1, 2}, {1, 2}, {0, 1}};
  ResultTable table;
  table.samples = 10;
  table.rows.resize(6);
  const std::pair<ParentPair, int32_t> assigned[] = {
      {{0, 0}, 10},  // right founder
      {{3, 0}, 4},   // wrong: one link too many
      {{2, 1}, 10},  // right, order swapped
      {{1, 0}, 6},   // one of two links
      {{2, 4}, 5},   // wrong parent and missed the true one
  };
  for (int i = 1; i <= 5; ++i) {
    table.rows[static_cast<size_t>(i)].assigned = assigned[i - 1].first;
    table.rows[static_cast<size_t>(i)].assignedCount = assigned[i - 1].second;
  }
  const ReplicateScore s = ScoreAssignments(table, reference);
  // Records 1 and 3 are exactly right. The assigned links are 0 + 1 + 2 + 1 + 2 = 6; record 3 has
  // two of them correct and record 4 one, which makes 3.
  EXPECT_EQ(s.individuals, 5);
  EXPECT_EQ(s.exactlyRight, 2);
  EXPECT_EQ(s.trueLinks, 5);
  EXPECT_EQ(s.assignedLinks, 6);
  EXPECT_EQ(s.correctLinks, 3);
  // Bins: 4/10 -> [0.4,0.45), 5/10 -> [0.5,0.55), 6/10 -> [0.6,0.65), 10/10 -> exactly 1.
  EXPECT_EQ(s.bins[8].assignments, 1);
  EXPECT_EQ(s.bins[10].assignments, 1);
  EXPECT_EQ(s.bins[12].assignments, 1);
  EXPECT_EQ(s.bins[21].assignments, 2);
  EXPECT_EQ(s.bins[21].right, 2);
  // Sums the sample counts of the two assignments in this bin, 10 + 10.
  EXPECT_EQ(s.bins[21].countSum, 20);
}

// A link whose direction is unknown counts when the reference links the two
// either way; only in a table that has the column.
TEST(ScoreAssignments, LinksOfUnknownDirectionCountAsPairs) {
  const PedigreeType reference = {{}, {0, 0}, {1, 0}, {1, 2}};
  ResultTable table;
  table.samples = 1;
  table.rows.resize(4);
  table.rows[1].assigned = {2, 0};  // reversed: 2 is 1's offspring
  table.rows[1].directionKnown = false;
  table.rows[2].assigned = {0, 0};
  table.rows[3].assigned = {1, 2};
  for (const bool column : {false, true}) {
    table.directionColumn = column;
    const ReplicateScore s = ScoreAssignments(table, reference);
    EXPECT_EQ(s.correctLinks, column ? 3 : 2);
    EXPECT_EQ(s.trueLinks, 3);
    EXPECT_EQ(s.exactlyRight, 1);
  }
}

TEST(CalibrationBins, EdgesBelongToTheBinAbove) {
  // Bins are 0.05 wide up to 0.95. Above that, bin 19 runs to 0.99, bin 20 holds what lies below
  // 1, and bin 21 is for exactly 1.
  EXPECT_EQ(BinOf(1, 20), 1);    // 0.05
  EXPECT_EQ(BinOf(19, 20), 19);  // 0.95
  EXPECT_EQ(BinOf(989, 1000), 19);
  EXPECT_EQ(BinOf(990, 1000), 20);
  EXPECT_EQ(BinOf(999, 1000), 20);
  EXPECT_EQ(BinOf(1000, 1000), 21);
  EXPECT_DOUBLE_EQ(BinLow(20), 0.99);
  EXPECT_DOUBLE_EQ(BinHigh(21), 1.0);
}

// Two replicates of 10 samples: bins at 0.5 (4 of 6 right), 0.7 (1 of 4
// right: a violator, pooled with 0.5 into 5 of 10) and 1.0 (9 of 10 right).
TEST(IsotonicCalibration, PoolsAdjacentViolatorsAndInterpolates) {
  std::vector<ReplicateScore> replicates(2);
  for (ReplicateScore& r : replicates) r.samples = 10;
  // The values are assignments, right ones and the sum of their sample counts. The reported
  // frequency comes from the sum: 30 / (6 x 10) = 0.5, and 28 / (4 x 10) = 0.7 in the next bin.
  replicates[0].bins[10] = {6, 4, 30};
  replicates[1].bins[14] = {4, 1, 28};
  replicates[0].bins[21] = {5, 5, 50};
  replicates[1].bins[21] = {5, 4, 50};
  const std::vector<CalibrationPoint> points = IsotonicCalibration(replicates);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[0].reported, 0.5);
  EXPECT_DOUBLE_EQ(points[1].reported, 0.7);
  EXPECT_DOUBLE_EQ(points[2].reported, 1.0);
  // The raw shares 4/6 and 1/4 fall where they should rise, so both points take the pooled 5/10.
  EXPECT_DOUBLE_EQ(points[0].calibrated, 0.5);
  EXPECT_DOUBLE_EQ(points[1].calibrated, 0.5);
  EXPECT_DOUBLE_EQ(points[2].calibrated, 0.9);
  // Below the first point its value is used unchanged. Between points the result is linear: 0.85
  // lies halfway from 0.7 to 1.0, which gives (0.5 + 0.9) / 2 = 0.7.
  EXPECT_DOUBLE_EQ(CalibratedProbability(points, 0.2), 0.5);
  EXPECT_DOUBLE_EQ(CalibratedProbability(points, 0.6), 0.5);
  EXPECT_DOUBLE_EQ(CalibratedProbability(points, 0.85), 0.7);
  EXPECT_DOUBLE_EQ(CalibratedProbability(points, 1.0), 0.9);
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// Unsampled parents fill the empty slots of sibships of one age beside the
// same known parent; a complete reference stays as it is.
TEST(WithUnsampledParents, SibshipsShareTheirUnsampledParents) {
  // 1, 2 founders of age 5; 3..6 age 1: 3 and 4 children of 1 alone, 5 and 6 of
  // both; 7, 8 founders of age 1. Mean offspring per parent set: 4 / 2 = 2.
  const PedigreeType reference = {{}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 2}, {1, 2}, {0, 0}, {0, 0}};
  const IntegerArray ages = {0, 5, 5, 1, 1, 1, 1, 1, 1};
  UniformGenerator g;
  g.seed = 7;
  // 6 of 16 slots filled: the fraction keeps every link and fills every empty slot.
  const PedigreeType e = WithUnsampledParents(reference, ages, {}, 0, -1, 0.375, g);
  // Sibships {1, 2} (age 5), {3, 4} (beside 1), {7, 8} (age 1): two new
  // parents each for the founders' sibships, one for {3, 4}.
  ASSERT_EQ(Count(e), 8 + 5);
  EXPECT_EQ(e[3].parent1, 1);
  EXPECT_GT(e[3].parent2, 8);
  EXPECT_EQ(e[3].parent2, e[4].parent2);
  EXPECT_EQ(e[5], reference[5]);
  for (const int i : {1, 7}) {
    const int sib = i + 1;
    EXPECT_GT(e[i].parent1, 8) << i;
    EXPECT_EQ(e[i], e[sib]) << i;
  }
  for (int i = 9; i <= Count(e); ++i) EXPECT_EQ(e[i], (ParentPair{0, 0})) << i;
  // Sampled fraction 1: no unsampled parent.
  EXPECT_EQ(WithUnsampledParents(reference, ages, {}, 0, -1, 1.0, g), reference);
  // Ten empty slots and 0.4 x 16 = 6.4 implied: some sibships stay founders.
  int added = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    g.seed = seed;
    added += Count(WithUnsampledParents(reference, ages, {}, 0, -1, 0.6, g)) - 8;
  }
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 20 * 5);
}

// A reference with more links than the fraction implies keeps that share of
// them (a subset, none added among the sampled records).
TEST(WithUnsampledParents, AReferenceOfMoreLinksIsThinnedToTheFraction) {
  PedigreeType reference = NewArray<PedigreeType>(200);
  for (int i = 101; i <= 200; ++i) reference[static_cast<size_t>(i)] = {i - 100, (i - 100) % 100 + 1};
  const IntegerArray ages(201, -1);  // unknown: founders for the empty slots
  int64_t kept = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    UniformGenerator g;
    g.seed = seed;
    const PedigreeType e = WithUnsampledParents(reference, ages, {}, 1, 4, 0.25, g);
    for (int i = 1; i <= 200; ++i)
      for (const auto& [mine, theirs] :
           {std::pair{e[static_cast<size_t>(i)].parent1, reference[static_cast<size_t>(i)].parent1},
            std::pair{e[static_cast<size_t>(i)].parent2, reference[static_cast<size_t>(i)].parent2}})
        if (mine > 0 && mine <= 200) {
          EXPECT_EQ(mine, theirs) << i;
          ++kept;
        }
  }
  // 0.25 x 400 = 100 of the 200 links a replicate, on average.
  EXPECT_GT(kept, 20 * 90);
  EXPECT_LT(kept, 20 * 110);
}

// With ages and a window, unsampled parents come from a population by age:
// their offspring's ages plus the window, shared across cohorts, with sampled
// parents of the slot's sex older by the window; no cycle.
TEST(WithUnsampledParents, UnsampledParentsServeSeveralCohortsAndHaveSampledParents) {
  // 60 records: ages 1..6, ten each; the first five of each age female. No link.
  const int n = 60;
  PedigreeType reference = NewArray<PedigreeType>(n);
  IntegerArray ages(n + 1, 0), sexes(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    ages[static_cast<size_t>(i)] = (i - 1) / 10 + 1;
    sexes[static_cast<size_t>(i)] = (i - 1) % 10 < 5 ? 1 : 2;
  }
  UniformGenerator g;
  g.seed = 3;
  const PedigreeType e = WithUnsampledParents(reference, ages, sexes, 1, 2, 0.5, g);
  ASSERT_GT(Count(e), n);
  std::map<int32_t, std::set<int32_t>> offspringAges;  // unsampled parent -> ages of its offspring
  for (int i = 1; i <= n; ++i)
    for (const int32_t p : {e[static_cast<size_t>(i)].parent1, e[static_cast<size_t>(i)].parent2}) {
      if (p == 0) continue;  // a sibship left without (half of the empty slots are implied)
      ASSERT_GT(p, n) << i;
      offspringAges[p].insert(ages[static_cast<size_t>(i)]);
    }
  bool severalCohorts = false, sampledParents = false;
  for (const auto& [p, seen] : offspringAges) severalCohorts |= seen.size() > 1;
  EXPECT_TRUE(severalCohorts);
  for (int u = n + 1; u <= Count(e); ++u) {
    const ParentPair& q = e[static_cast<size_t>(u)];
    for (const int32_t p : {q.parent1, q.parent2}) {
      if (p == 0) continue;
      ASSERT_LE(p, n) << u;
      sampledParents = true;
      // Older than every offspring of u by at least two years (window 1..2 twice).
      EXPECT_GE(ages[static_cast<size_t>(p)], *offspringAges[u].rbegin() + 2) << u;
    }
    if (q.parent1) {
      EXPECT_NE(sexes[static_cast<size_t>(q.parent1)], 2) << u;
    }
    if (q.parent2) {
      EXPECT_NE(sexes[static_cast<size_t>(q.parent2)], 1) << u;
    }
  }
  EXPECT_TRUE(sampledParents);
  EXPECT_NO_THROW(GeneDroppingOrder(e));
}

// Records too old for all of their parents' ages to lie within the sampled
// ones stay founders; unsampled parents join the full-sib families of the sample at
// the share m / (1 + m), m the mean number of full sibs (1 here: pairs).
TEST(WithUnsampledParents, TheOldestStayFoundersAndUnsampledParentsJoinFamilies) {
  // Ages 1..6, ten records each, the first five female. Ages 1..3: records
  // 0, 1 full sibs of parents a year older, 2, 3 of parents two years older;
  // the others without parents. Window 1..2: ages 5 and 6 are too old.
  const int n = 60;
  auto record = [](int age, int j) { return (age - 1) * 10 + j + 1; };
  PedigreeType reference = NewArray<PedigreeType>(n);
  IntegerArray ages(n + 1, 0), sexes(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    ages[static_cast<size_t>(i)] = (i - 1) / 10 + 1;
    sexes[static_cast<size_t>(i)] = (i - 1) % 10 < 5 ? 1 : 2;
  }
  for (int age = 1; age <= 3; ++age)
    for (int j = 0; j < 4; ++j) {
      const int older = age + 1 + j / 2;
      reference[static_cast<size_t>(record(age, j))] = {record(older, j / 2), record(older, 5 + j / 2)};
    }
  int joined = 0, eligible = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    UniformGenerator g;
    g.seed = seed;
    const PedigreeType e = WithUnsampledParents(reference, ages, sexes, 1, 2, 24.0 / 120, g);
    ASSERT_NO_THROW(GeneDroppingOrder(e));
    for (int i = record(5, 0); i <= n; ++i) EXPECT_EQ(e[static_cast<size_t>(i)], (ParentPair{0, 0})) << i;
    for (int i = 1; i < record(5, 0); ++i) {
      EXPECT_GT(e[static_cast<size_t>(i)].parent1, 0) << i;
      EXPECT_GT(e[static_cast<size_t>(i)].parent2, 0) << i;
    }
    // Each unsampled record's age from its offspring's: within [oldest + 1, youngest + 2].
    std::map<int32_t, std::pair<int32_t, int32_t>> span;
    for (int i = 1; i <= n; ++i)
      for (const int32_t p : {e[static_cast<size_t>(i)].parent1, e[static_cast<size_t>(i)].parent2})
        if (p > n) {
          auto [it, fresh] = span.try_emplace(p, ages[static_cast<size_t>(i)], ages[static_cast<size_t>(i)]);
          it->second = {std::max(it->second.first, ages[static_cast<size_t>(i)]),
                        std::min(it->second.second, ages[static_cast<size_t>(i)])};
        }
    for (const auto& [u, offspring] : span) {
      const int32_t lo = offspring.first + 1, hi = offspring.second + 2;
      const bool withFamilies = lo >= 2 && hi <= 4;  // every age it may have holds families
      eligible += withFamilies;
      const ParentPair& q = e[static_cast<size_t>(u)];
      if (q.parent1 <= 0 || q.parent2 <= 0) continue;
      for (int i = 1; i <= n; ++i)
        if (e[static_cast<size_t>(i)] == e[static_cast<size_t>(u)]) {
          // A full sib of a sampled record, of its age.
          EXPECT_GE(ages[static_cast<size_t>(i)], lo) << u;
          EXPECT_LE(ages[static_cast<size_t>(i)], hi) << u;
          joined += withFamilies;
          break;
        }
    }
  }
  EXPECT_GT(joined, eligible * 3 / 10);
  EXPECT_LT(joined, eligible * 7 / 10);
  // Completed: the records whose parents' whole window lies within the ages
  // 1..6 (the others keep the reference's links alone); none young enough
  // (1..12): every one.
  for (const auto& [ageMax, lastCompleted] : {std::pair{2, 4}, std::pair{4, 2}, std::pair{12, 6}}) {
    UniformGenerator g;
    g.seed = 1;
    const PedigreeType e = WithUnsampledParents(reference, ages, sexes, 1, ageMax, 24.0 / 120, g);
    for (int i = 1; i <= n; ++i)
      EXPECT_EQ(e[static_cast<size_t>(i)].parent1 > 0,
                ages[static_cast<size_t>(i)] <= lastCompleted || reference[static_cast<size_t>(i)].parent1 > 0)
          << ageMax << " " << i;
  }
}

TEST(WithoutLabel, DropsTheMissingCodeAndRenormalises) {
  const RealMatrix f = {{}, {0, 0.5, 0.2, 0.3}, {0, 1.0}, {0, 0.4, 0.6}};
  const IntegerMatrix labels = {{}, {0, 100, 0, 102}, {0, 0}, {0, 7, 9}};
  const AlleleTables t = WithoutLabel(f, labels, 0);
  EXPECT_EQ(t.labels[1], (IntegerArray{0, 100, 102}));
  EXPECT_DOUBLE_EQ(t.frequencies[1][1], 0.625);
  EXPECT_DOUBLE_EQ(t.frequencies[1][2], 0.375);
  EXPECT_EQ(t.labels[2], labels[2]);  // the code alone: kept
  EXPECT_EQ(t.frequencies[3], f[3]);
}

TEST(BlankMissingGenotypes, EachLocusAtItsRate) {
  dna_type g;
  g.individuals = 200;
  g.loci = 2;
  g.genotypes.assign(201, IntegerArray{0, 1, 2, 3, 4});
  UniformGenerator u;
  BlankMissingGenotypes(g, RealArray{0, 0.0, 0.5}, -9, u);
  int first = 0, second = 0;
  for (int i = 1; i <= 200; ++i) {
    first += g.genotypes[i][1] == -9;
    second += g.genotypes[i][3] == -9 && g.genotypes[i][4] == -9;
  }
  EXPECT_EQ(first, 0);
  EXPECT_GT(second, 70);
  EXPECT_LT(second, 130);
}

}  // namespace
}  // namespace tav
