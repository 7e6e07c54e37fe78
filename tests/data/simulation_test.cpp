/*
 * Simulates genotypes through a pedigree: founders draw alleles by frequency, and offspring take
 * one allele from each parent. Most of the tests keep a second generator with the same seed and
 * repeat the expected draws by hand, so they fix the order of draws as well as the results. The
 * remaining ones check that bad pedigrees and unusable frequency tables are refused with the right
 * message. Records, loci and alleles count from 1.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "data/frequencies.h"

namespace tav {
namespace {

// Puts an empty pair in front, so that the first pair listed becomes record 1 and parent numbers
// can be used as indexes, with 0 for no parent.
PedigreeType Pedigree(std::vector<ParentPair> pairs) {
  pairs.insert(pairs.begin(), ParentPair{});
  return pairs;
}

// One locus of two alleles labelled 1 and 2, frequencies 0.5 and 0.5.
const RealMatrix kHalves = {{0}, {0, 0.5, 0.5}};
const IntegerMatrix kOneTwo = {{0}, {0, 1, 2}};

// Repeats by hand the choice between two equal weights, using exactly one draw.
int FounderAllele(UniformGenerator& g) { return g.Draw() * 1.0 < 0.5 ? 1 : 2; }

TEST(SampleByWeight, UnnormalisedWeightsAndEmpty) {
  UniformGenerator g;
  g.seed = 12345;
  EXPECT_EQ(SampleByWeight(RealArray{0}, g), 0);
  EXPECT_EQ(g.seed, 12345u);  // no draw without weights

  // Weights 2, 1, 1: the draw u lands in [0, 0.5), [0.5, 0.75) or [0.75, 1).
  for (int k = 0; k < 200; ++k) {
    UniformGenerator copy = g;
    const double u = copy.Draw();
    // Scaling by the total weight 4 compares the draw with the running sums 2 and 3. For example,
    // u = 0.6 gives 2.4, which is past 2 but below 3, so index 2 is chosen.
    const int want = u * 4 < 2 ? 1 : u * 4 < 3 ? 2 : 3;
    EXPECT_EQ(SampleByWeight(RealArray{0, 2, 1, 1}, g), want);
    EXPECT_EQ(g.seed, copy.seed);
  }
  // All weights 0: no cumulative weight exceeds 0, the last index stands.
  EXPECT_EQ(SampleByWeight(RealArray{0, 0, 0}, g), 2);
}

TEST(SimulateGenotypes, ThreeRecordDrawOrder) {
  UniformGenerator g;
  UniformGenerator ref = g;
  dna_type dna;
  SimulateGenotypes(Pedigree({{0, 0}, {0, 0}, {1, 2}}), kHalves, kOneTwo, dna, g);
  // Separate declarators are evaluated from left to right, so these calls draw in the order
  // written: both alleles of record 1, then both of record 2.
  const int a1 = FounderAllele(ref), b1 = FounderAllele(ref), a2 = FounderAllele(ref), b2 = FounderAllele(ref);
  // One draw per parent picks which of its two alleles is passed on; the first parent fills the
  // first allele and the second parent the second.
  const int a3 = ref.Draw() < 0.5 ? a1 : b1;
  const int b3 = ref.Draw() < 0.5 ? a2 : b2;
  EXPECT_EQ(dna.individuals, 3);
  EXPECT_EQ(dna.loci, 1);
  EXPECT_EQ(dna.genotypes, (dna_table{{0, 0, 0}, {0, a1, b1}, {0, a2, b2}, {0, a3, b3}}));
  EXPECT_EQ(g.seed, ref.seed);
}

TEST(SimulateGenotypes, OffspringBeforeParentsWaitsForALaterPass) {
  // Record 1 is the offspring of 2 and 3, record 4 of 2 and 3 as well: at each
  // locus 2, 3 and 4 come in the first pass and 1 in the second.
  EXPECT_EQ(GeneDroppingOrder(Pedigree({{2, 3}, {0, 0}, {0, 0}, {2, 3}})), (IntegerArray{0, 2, 3, 4, 1}));
  // A chain listed backwards takes one pass per generation.
  EXPECT_EQ(GeneDroppingOrder(Pedigree({{2, 0}, {3, 0}, {0, 0}})), (IntegerArray{0, 3, 2, 1}));

  const RealMatrix twoLoci = {{0}, {0, 0.5, 0.5}, {0, 0.5, 0.5}};
  const IntegerMatrix twoLabels = {{0}, {0, 1, 2}, {0, 1, 2}};
  UniformGenerator g;
  UniformGenerator ref = g;
  dna_type dna;
  SimulateGenotypes(Pedigree({{2, 3}, {0, 0}, {0, 0}}), twoLoci, twoLabels, dna, g);
  // A locus is finished for all records before the next one begins. Within it the parents 2 and 3
  // draw before record 1, although record 1 comes first in the list.
  for (int j = 1; j <= 2; ++j) {
    const int a2 = FounderAllele(ref), b2 = FounderAllele(ref), a3 = FounderAllele(ref), b3 = FounderAllele(ref);
    const int a1 = ref.Draw() < 0.5 ? a2 : b2;
    const int b1 = ref.Draw() < 0.5 ? a3 : b3;
    EXPECT_EQ(dna.genotypes[1][2 * j - 1], a1);
    EXPECT_EQ(dna.genotypes[1][2 * j], b1);
    EXPECT_EQ(dna.genotypes[3][2 * j], b3);
  }
  EXPECT_EQ(g.seed, ref.seed);
}

// A loop is reported by its lowest record number. In the third case 1 has parent 4, 4 has parent 3
// and 3 has parent 1, so record 1 is named. In the second case record 4 descends from the loop
// between 2 and 3 without being part of it, and record 2 is named.
TEST(SimulateGenotypes, RefusesBadPedigreesBeforeAnyDraw) {
  struct Case {
    std::vector<ParentPair> pairs;
    const char* message;
  } cases[] = {
      {{{0, 0}, {2, 0}}, "Reference pedigree: record 2 is its own ancestor."},
      {{{0, 0}, {3, 0}, {0, 2}, {2, 3}}, "Reference pedigree: record 2 is its own ancestor."},
      {{{4, 0}, {0, 0}, {1, 2}, {0, 3}}, "Reference pedigree: record 1 is its own ancestor."},
      {{{0, 0}, {0, 4}, {0, 0}}, "Reference pedigree: parent 4 of record 2 is outside 0 to 3."},
      {{{0, -1}}, "Reference pedigree: parent -1 of record 1 is outside 0 to 1."},
  };
  for (const auto& c : cases) {
    UniformGenerator g;
    dna_type dna;
    try {
      SimulateGenotypes(Pedigree(c.pairs), kHalves, kOneTwo, dna, g);
      ADD_FAILURE() << c.message;
    } catch (const EInvalidInt& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The pedigree is checked as a whole first, so the generator has not moved.
    EXPECT_EQ(g.seed, 0u);
  }
}

TEST(CheckSimulationFrequencies, SaysWhatIsMissing) {
  // Locus 1 has one allele; locus 2 holds only its placeholder and so counts as empty.
  const RealMatrix noAlleles = {{0}, {0, 1}, {0}};
  const IntegerMatrix noLabels = {{0}, {0, 7}, {0}};
  struct Case {
    FrequencyTableFormat format;
    RealMatrix f;
    IntegerMatrix l;
    const char* message;
  } cases[] = {
      {FrequencyTableFormat::None, kHalves, kOneTwo,
       "No Frequency Distribution Format selected for the Allele Frequency Table."},
      {FrequencyTableFormat::NoLabels, {{0}}, {{0}}, "The Allele Frequency Table holds no locus."},
      {FrequencyTableFormat::LabelsAbove, noAlleles, noLabels, "Locus 2 of the Allele Frequency Table has no alleles."},
  };
  for (const auto& c : cases) {
    try {
      CheckSimulationFrequencies(c.format, c.f, c.l);
      ADD_FAILURE() << c.message;
    } catch (const EInvalidInt& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_NO_THROW(CheckSimulationFrequencies(FrequencyTableFormat::NoLabels, kHalves, kOneTwo));
}

}  // namespace
}  // namespace tav
