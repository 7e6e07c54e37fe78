/*
 * Builds a one-locus data set from each table entry, runs EstimateAlleleFrequencies on it and
 * compares labels and frequencies; NormaliseFrequencies is tested on its own. Element 0 of every
 * list is a placeholder.
 */
#include <gtest/gtest.h>

#include "inputs/inputs.h"

namespace tav {
namespace {

// One locus: individuals' raw alleles and ages.
struct Locus {
  dna_type raw;
  DemographicObj demo;
  Locus(const std::vector<std::pair<int, int>>& alleles, const std::vector<int>& ages) {
    raw.individuals = static_cast<int>(alleles.size());
    raw.loci = 1;
    // One extra row and three columns per row, because individuals and allele columns both count
    // from 1.
    raw.genotypes.assign(alleles.size() + 1, IntegerArray(3, 0));
    demo.ages = IntegerArray(1, 0);
    for (size_t k = 0; k < alleles.size(); ++k) {
      raw.genotypes[k + 1][1] = alleles[k].first;
      raw.genotypes[k + 1][2] = alleles[k].second;
      demo.ages.push_back(ages[k]);
    }
  }
};

struct Case {
  const char* name;
  std::vector<std::pair<int, int>> alleles;
  std::vector<int> ages;
  // When false, lo and hi have no effect: those cases pass 0 to 0 with ages of 1 and still count
  // everybody.
  bool restrict;
  int32_t lo;
  int32_t hi;
  IntegerArray labels;
  RealArray freq;
};

class Estimation : public testing::TestWithParam<Case> {};

TEST_P(Estimation, LabelsAndFrequencies) {
  const Case& c = GetParam();
  Locus locus(c.alleles, c.ages);
  frequency_list freq;
  IntegerArrayList labels;
  EstimateAlleleFrequencies(freq, labels, locus.raw, locus.demo, FrequencyAgeRange{c.restrict, c.lo, c.hi});
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[1], c.labels);
  ASSERT_EQ(freq[1].size(), c.freq.size());
  for (size_t a = 1; a < c.freq.size(); ++a) EXPECT_DOUBLE_EQ(freq[1][a], c.freq[a]) << a;
}

// Alleles seen only outside the age range count once, however many copies there are. In
// OutOfRangeCountsOnce, 12 has 2 copies in range while 13 and 14 get 1 each, so the total is 4.
// With nobody in range each allele counts 1, which gives equal shares.
INSTANTIATE_TEST_SUITE_P(
    Cases, Estimation,
    testing::Values(
        Case{"FirstAppearanceOrder", {{12, 11}, {11, 13}}, {1, 1}, false, 0, 0, {0, 12, 11, 13}, {0, 0.25, 0.5, 0.25}},
        Case{"NobodyInRangeGivesUniform",
             {{12, 11}, {11, 13}},
             {1, 1},
             true,
             5,
             6,
             {0, 12, 11, 13},
             {0, 1.0 / 3, 1.0 / 3, 1.0 / 3}},
        Case{"OutOfRangeCountsOnce",
             {{12, 12}, {13, 13}, {13, 14}},
             {2, 1, 1},
             true,
             2,
             3,
             {0, 12, 13, 14},
             {0, 2.0 / 4, 1.0 / 4, 1.0 / 4}},
        Case{"UnknownAgeIsOutOfRange", {{12, 12}, {13, 13}}, {0, -1}, true, 0, 9, {0, 12, 13}, {0, 2.0 / 3, 1.0 / 3}},
        Case{"LoAboveHiPutsEveryoneOut", {{12, 12}, {13, 13}}, {3, 3}, true, 4, 2, {0, 12, 13}, {0, 0.5, 0.5}},
        Case{"MissingCodeIsALabel", {{0, 5}, {0, 6}}, {1, 1}, false, 0, 0, {0, 0, 5, 6}, {0, 0.5, 0.25, 0.25}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(NormaliseFrequencies, SkipsEmptyLociAndElementZero) {
  // In the middle list 1 + 3 = 4 gives 0.25 and 0.75, and the leading 9 is neither summed nor
  // changed. The one-element lists have nothing to sum and stay as they are.
  frequency_list f{{7}, {9, 1, 3}, {4}};
  NormaliseFrequencies(f);
  EXPECT_EQ(f, (frequency_list{{7}, {9, 0.25, 0.75}, {4}}));
}

}  // namespace
}  // namespace tav
