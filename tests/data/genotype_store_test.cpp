/*
 * Checks that a genotype store reads back what was set at loci of one, two and three alleles, and
 * that a size beyond memory is refused with a message.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "data/data.h"

namespace tav {
namespace {

TEST(GenotypeStore, HoldsTwoAndMoreAllelesAndRefusesWhatMemoryCannotHold) {
  std::vector<PanelLocus> loci(3);
  loci[0].alleles = {"A", "G"};
  loci[1].alleles = {"C", "T", "G"};
  loci[2].alleles = {"T"};
  GenotypeStore store(40, loci);
  EXPECT_EQ(store.Alleles(40, 1).first, 0);  // missing until set
  store.SetCode(40, 1, kHeterozygous);
  // Allele 3 has no place among the four packed codes, so locus 2 is switched before its pair is
  // set.
  store.MakeMultiAllelic(2);
  store.SetAlleles(33, 2, 3, 1);
  store.SetCode(1, 3, kHomozygous1);
  EXPECT_EQ(store.GenotypeText(40, 1), "A/G");
  EXPECT_EQ(store.Alleles(33, 2).first, 1);  // the smaller first
  EXPECT_EQ(store.GenotypeText(33, 2), "C/G");
  EXPECT_EQ(store.GenotypeText(1, 3), "T/T");
  EXPECT_EQ(store.GenotypeText(2, 2), "");
  EXPECT_TRUE(store.HasMultiAllelic());
  EXPECT_FALSE(store.IsMultiAllelic(1));
  try {
    // At two bits a genotype this would take about 54 terabytes, so the constructor must throw.
    GenotypeStore huge(INT32_MAX, std::vector<PanelLocus>(100000));
    ADD_FAILURE() << "held";
  } catch (const EInvalidInt& e) {
    EXPECT_NE(std::string(e.what()).find("Not enough memory: the genotypes of 2147483647 samples at 100000 loci need "),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace tav
