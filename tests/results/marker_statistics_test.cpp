#include <gtest/gtest.h>

#include <cmath>

#include "core/generator.h"
#include "inputs/inputs.h"
#include "results/results.h"

namespace tav {
namespace {

// A random two-allele panel (10 % missing) as packed codes and as allele rows
// of labels 100/102 with missing code 0.
struct Panel {
  dna_type packed, rows;
};
Panel RandomPanel(int n, int loci, uint32_t seed) {
  UniformGenerator g{seed};
  auto p = std::make_shared<PackedGenotypes>(n, loci);
  Panel panel;
  panel.rows.individuals = panel.packed.individuals = n;
  panel.rows.loci = panel.packed.loci = loci;
  panel.rows.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(loci) + 1, 0));
  for (int l = 1; l <= loci; ++l) {
    const double q = 0.1 + 0.8 * g.Draw();
    for (int i = 1; i <= n; ++i) {
      if (g.Draw() < 0.1) continue;
      const uint8_t code = static_cast<uint8_t>((g.Draw() < q) + (g.Draw() < q));
      p->Set(i, l, code);
      const IntPair a = AllelesOfCode(code);
      panel.rows.genotypes[static_cast<size_t>(i)][static_cast<size_t>(2 * l - 1)] = 98 + 2 * a.first;
      panel.rows.genotypes[static_cast<size_t>(i)][static_cast<size_t>(2 * l)] = 98 + 2 * a.second;
    }
  }
  panel.packed.packed = p;
  return panel;
}

TEST(MarkerStatistics, PackedAndRowsAgreeForAnyThreadCount) {
  const Panel panel = RandomPanel(70, 45, 5);  // 70 individuals: three words a locus, the last one partial
  const MarkerTable rows = ComputeMarkerStatistics(panel.rows, 0, {}, 1);
  for (const int threads : {1, 3}) {
    const MarkerTable packed = ComputeMarkerStatistics(panel.packed, -1, {}, threads);
    ASSERT_EQ(packed.loci.size(), rows.loci.size());
    EXPECT_EQ(MarkerStatisticsRows(packed, nullptr), MarkerStatisticsRows(rows, nullptr)) << threads << " threads";
  }
  // The typed counts and heterozygotes of locus 1, counted here one by one.
  int typed = 0, het = 0;
  for (int i = 1; i <= 70; ++i) {
    const uint8_t c = panel.packed.packed->Get(i, 1);
    typed += c != kMissingGenotype;
    het += c == kHeterozygous;
  }
  EXPECT_EQ(rows.loci[0].typed, typed);
  EXPECT_DOUBLE_EQ(rows.loci[0].observedHeterozygosity, static_cast<double>(het) / typed);
}

TEST(MarkerStatistics, HardyWeinbergExactTwoAlleles) {
  // p-values by enumerating every heterozygote count (exact fractions).
  const struct {
    int hom1, het, hom2;
    double p;
  } cases[] = {{5, 0, 5, 0.0013639611162830976},
               {25, 50, 25, 1.0},
               {10, 2, 8, 0.0002947959324609709},
               {0, 10, 0, 0.00690640628721124},
               {57, 14, 50, 5.562047311095335e-19},
               {1, 0, 0, 1.0},
               {0, 1, 0, 1.0}};
  for (const auto& c : cases)
    EXPECT_NEAR(HardyWeinbergExactTwoAlleles(c.hom1, c.het, c.hom2), c.p, 1e-9 * std::max(c.p, 1e-10))
        << c.hom1 << " " << c.het << " " << c.hom2;
  EXPECT_TRUE(std::isnan(HardyWeinbergExactTwoAlleles(0, 0, 0)));
}

// Three alleles, every individual homozygous: no shuffle is as extreme, and
// the observed table itself still counts, so p is 1 / (draws + 1), not 0.
TEST(MarkerStatistics, MonteCarloHardyWeinbergNeverReachesZero) {
  LocusGenotypeCounts c;
  c.typed = 90;
  c.alleles = {1, 2, 3};
  c.alleleCounts = {60, 60, 60};
  c.genotypeCounts.assign(6, 0);
  for (size_t a = 0; a < 3; ++a) c.genotypeCounts[GenotypeIndex(a, a)] = 30;
  EXPECT_DOUBLE_EQ(HardyWeinbergMonteCarlo(c, 1, 1000), 1.0 / 1001);
  EXPECT_DOUBLE_EQ(HardyWeinbergP(c, 1), 1.0 / (kHardyWeinbergDraws + 1));
}

TEST(MarkerStatistics, LongPanelsCombineWithoutUnderflow) {
  const Panel panel = RandomPanel(40, 3000, 9);
  const MarkerTable t = ComputeMarkerStatistics(panel.packed, -1, {}, 2);
  EXPECT_LT(t.log10IdentityUnrelated, -400);
  const std::vector<StringArray> rows = MarkerStatisticsRows(t, nullptr);
  const StringArray& nonExclusion = rows.back();
  EXPECT_EQ(nonExclusion[0], "combined non-exclusion");
  EXPECT_NE(nonExclusion[9].find('e'), std::string::npos) << nonExclusion[9];
  EXPECT_NE(nonExclusion[9], "0");
}

// Three records at two loci: 3 is the offspring of 1 and 2, with a locus-2
// genotype the pair cannot give; 4 names 1 alone and mismatches nowhere.
TEST(LocusMismatches, CountsConfidentAssignmentsOnly) {
  dna_type g;
  g.individuals = 4;
  g.loci = 2;
  g.genotypes = {IntegerArray(5, 0), {0, 1, 1, 1, 1}, {0, 2, 2, 1, 1}, {0, 1, 2, 2, 2}, {0, 1, 3, 0, 0}};
  ResultTable t;
  t.rows.resize(5);
  t.rows[3].assigned = {1, 2};
  t.rows[3].pairFrequency = 0.96;
  t.rows[4].assigned = {1, 0};
  t.rows[4].pairFrequency = 1.0;
  LocusMismatches m = ComputeLocusMismatches(t, g, 0, kConfidentAssignment, 2);
  EXPECT_EQ(m.assignments, 2);
  EXPECT_EQ(m.tests, (IntegerArray{0, 2, 1}));  // locus 2 of record 4 is missing
  EXPECT_EQ(m.mismatches, (IntegerArray{0, 0, 1}));
  // At locus 2 neither parent (both 1/1) shares an allele with 3 (2/2).
  EXPECT_EQ(m.parentOffspringMismatches, (IntegerArray{0, 0, 2}));
  EXPECT_EQ(m.trioMismatches, (IntegerArray{0, 0, 1}));
  t.rows[3].pairFrequency = 0.94;  // below the confidence bound: not counted
  m = ComputeLocusMismatches(t, g, 0);
  EXPECT_EQ(m.assignments, 1);
  EXPECT_EQ(m.mismatches, (IntegerArray{0, 0, 0}));
}

// A parent whose genotype mismatches three of its offspring is one event; two
// offspring of another parent mismatching it stay two.
TEST(LocusMismatches, OneWrongParentIsOneEvent) {
  dna_type g;
  g.individuals = 7;
  g.loci = 1;
  g.genotypes = {IntegerArray(3, 0), {0, 1, 1}, {0, 3, 3}, {0, 2, 2}, {0, 2, 2}, {0, 2, 2}, {0, 1, 1}, {0, 1, 1}};
  ResultTable t;
  t.rows.resize(8);
  for (int i = 3; i <= 5; ++i) t.rows[static_cast<size_t>(i)].assigned = {1, 0};  // 1 is 1/1, they are 2/2
  for (int i = 6; i <= 7; ++i) t.rows[static_cast<size_t>(i)].assigned = {2, 0};  // 2 is 3/3, they are 1/1
  for (int i = 3; i <= 7; ++i) t.rows[static_cast<size_t>(i)].pairFrequency = 1;
  const LocusMismatches m = ComputeLocusMismatches(t, g, 0);
  EXPECT_EQ(m.mismatches[1], 5);
  EXPECT_EQ(m.events[1], 3);
  EXPECT_EQ(m.totalEvents, 3);
}

// A locus far cleaner than the others is not flagged: its binomial tail lies
// below the mode, where the first terms are negligible but later ones are not.
TEST(LocusMismatches, CleanLocusAmongNoisyOnesIsNotFlagged) {
  const int pairs = 100;
  dna_type g;
  g.individuals = 2 * pairs;
  g.loci = 2;
  g.genotypes.assign(static_cast<size_t>(2 * pairs) + 1, IntegerArray{0, 1, 1, 1, 1});
  g.genotypes[0] = IntegerArray(5, 0);
  ResultTable t;
  t.rows.resize(static_cast<size_t>(2 * pairs) + 1);
  for (int i = 1; i <= pairs; ++i) {
    t.rows[static_cast<size_t>(i)].assigned = {pairs + i, 0};  // each offspring its own parent
    t.rows[static_cast<size_t>(i)].pairFrequency = 1;
    IntegerArray& parent = g.genotypes[static_cast<size_t>(pairs + i)];
    if (i == 1) parent[1] = parent[2] = 2;   // locus 1: one mismatch in 100
    if (i <= 50) parent[3] = parent[4] = 2;  // locus 2: 50 in 100
  }
  const LocusMismatches m = ComputeLocusMismatches(t, g, 0);
  EXPECT_EQ(m.events, (IntegerArray{0, 1, 50}));
  EXPECT_GT(m.pValues[1], 0.99);
  EXPECT_FALSE(m.flagged[1]);
  EXPECT_TRUE(m.flagged[2]);
  // The warning names the bound the assignments were counted at.
  const StringArray w = LocusMismatchWarnings(ComputeLocusMismatches(t, g, 0, 0.9), {});
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("probability at least 0.9 ("), std::string::npos) << w[0];
}

}  // namespace
}  // namespace tav
