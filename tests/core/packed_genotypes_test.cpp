#include "core/records.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// 33 individuals span two words, so the second word holds one individual and
// 31 missing codes; every code set must read back and leave its neighbours.
TEST(PackedGenotypes, CodesReadBackAcrossWordsAndUnpackToAlleleRows) {
  PackedGenotypes packed(33, 3);
  EXPECT_EQ(packed.WordsPerLocus(), 2);
  EXPECT_EQ(packed.Get(33, 3), kMissingGenotype);
  for (int32_t i = 1; i <= 33; ++i) {
    for (int32_t l = 1; l <= 3; ++l) packed.Set(i, l, static_cast<uint8_t>((i + l) % 4));
  }
  for (int32_t i = 1; i <= 33; ++i) {
    for (int32_t l = 1; l <= 3; ++l) EXPECT_EQ(packed.Get(i, l), (i + l) % 4) << i << " " << l;
  }
  EXPECT_EQ(packed.LocusWords(2)[1] >> 2, ~uint64_t{0} >> 2);  // past the last individual: missing

  dna_type genotypes;
  genotypes.individuals = 33;
  genotypes.loci = 3;
  genotypes.packed = std::make_shared<const PackedGenotypes>(packed);
  const dna_table rows = UnpackedRows(genotypes);
  ASSERT_EQ(rows.size(), 34u);
  // Individual 1: codes 2, 3, 0 at loci 1..3.
  EXPECT_EQ(rows[1], (IntegerArray{0, 2, 2, 0, 0, 1, 1}));
  EXPECT_EQ(rows[3], (IntegerArray{0, 1, 1, 1, 2, 2, 2}));  // codes 0, 1, 2
}

}  // namespace
}  // namespace tav
