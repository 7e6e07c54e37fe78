#include <gtest/gtest.h>

#include <algorithm>

#include "formats/formats.h"
#include "inputs/inputs.h"

namespace tav {
namespace {

const std::string kSnp = std::string(TAVOLIN_FIXTURES) + "/snp/";

// Rows with each genotype's smaller index first, as packed rows hold them
// (the scores do not depend on the order of a genotype's two alleles).
dna_table Ordered(dna_table rows) {
  for (IntegerArray& row : rows)
    for (size_t c = 1; c + 1 < row.size(); c += 2)
      if (row[c] > row[c + 1]) std::swap(row[c], row[c + 1]);
  return rows;
}

// The packed estimate and recoding against the allele rows' own: the same
// frequencies by label, the label of missing alleles last, the same
// recoded alleles by label; with ages restricted and for every thread count.
TEST(PanelInputs, PackedEstimateAndRecodingMatchTheRows) {
  const ImportedData d = ImportPanel(kSnp + "panel.bed", {});
  const GenotypeStore& panel = *d.panel;
  const dna_type raw = ReadPanelGenotypes(panel);
  DemographicObj demographic;
  demographic.ages.assign(static_cast<size_t>(panel.Individuals()) + 1, 0);
  for (int k = 1; k <= panel.Individuals(); ++k) demographic.ages[static_cast<size_t>(k)] = k % 7;
  for (const FrequencyAgeRange range : {FrequencyAgeRange{}, FrequencyAgeRange{true, 2, 4}})
    for (const int threads : {1, 3}) {
      frequency_list rowFreq, packedFreq;
      IntegerArrayList rowLabels, packedLabels;
      EstimateAlleleFrequencies(rowFreq, rowLabels, raw, demographic, range);
      EstimatePanelFrequencies(packedFreq, packedLabels, panel, demographic, range, threads);
      bool missingMoved = false;
      for (int l = 1; l <= panel.Loci(); ++l) {
        IntegerArray labels = rowLabels[static_cast<size_t>(l)];
        RealArray freq = rowFreq[static_cast<size_t>(l)];
        const auto zero = std::find(labels.begin() + 1, labels.end(), 0);
        if (zero != labels.end() && zero + 1 != labels.end()) {
          missingMoved = true;
          const size_t at = static_cast<size_t>(zero - labels.begin());
          labels.erase(zero);
          labels.push_back(0);
          const double f = freq[at];
          freq.erase(freq.begin() + static_cast<std::ptrdiff_t>(at));
          freq.push_back(f);
        }
        EXPECT_EQ(packedLabels[static_cast<size_t>(l)], labels) << l;
        EXPECT_EQ(packedFreq[static_cast<size_t>(l)], freq) << l;
      }
      EXPECT_TRUE(missingMoved);
      frequency_list inOrderFreq;
      IntegerArrayList inOrderLabels;
      EstimatePanelFrequencies(inOrderFreq, inOrderLabels, panel, demographic, range, threads, false);
      EXPECT_EQ(inOrderLabels, rowLabels);
      EXPECT_EQ(inOrderFreq, rowFreq);
      dna_type packed;
      ASSERT_TRUE(RecodePackedPanel(panel, packedLabels, 0, packed, threads));
      ASSERT_TRUE(packed.IsPacked());
      EXPECT_EQ(UnpackedRows(packed), Ordered(RecodeAlleles(packedLabels, raw, 0).genotypes));
    }
}

TEST(PanelInputs, RecodingThatNeedsRowsIsRefused) {
  const ImportedData d = ImportPanel(kSnp + "panel.vcf", {});
  const GenotypeStore& panel = *d.panel;
  IntegerArrayList labels(static_cast<size_t>(panel.Loci()) + 1, IntegerArray{0, 0, 1, 2});  // 0 listed first
  dna_type recoded;
  EXPECT_FALSE(RecodePackedPanel(panel, labels, 0, recoded, 1));  // the alleles would be indices 2 and 3
  labels.assign(labels.size(), IntegerArray{0, 2, 1});
  EXPECT_TRUE(RecodePackedPanel(panel, labels, 0, recoded, 1));  // swapped: allele 2 is index 1
  EXPECT_EQ(UnpackedRows(recoded), Ordered(RecodeAlleles(labels, ReadPanelGenotypes(panel), 0).genotypes));
  EXPECT_FALSE(RecodePackedPanel(panel, labels, 1, recoded, 1));  // allele code 1 as the missing code
}

}  // namespace
}  // namespace tav
