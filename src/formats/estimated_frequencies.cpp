// Estimated allele frequencies written into the allele frequency table.
#include <algorithm>

#include "data/frequencies.h"
#include "formats/formats.h"

namespace tav {

void WriteEstimatedFrequencies(TextGrid& grid, FrequencyLayout& layout, const frequency_list& freq,
                               const IntegerArrayList& labels) {
  if (layout.format != FrequencyTableFormat::LabelsAbove) layout.format = FrequencyTableFormat::LabelsBelow;
  const int loci = Count(labels);
  int alleles = 1;
  // The locus with the most alleles sets the width: loci with 3 and 5 alleles need 5 columns
  // besides column 0.
  for (int l = 1; l <= loci; ++l) alleles = std::max(alleles, Count(labels[static_cast<size_t>(l)]));
  // Tested before the reset, so a refused size leaves the grid as it was; the 64-bit operands keep
  // the sums from overflowing.
  TextGrid::CheckSize(alleles + 1LL, 2LL * loci + 1);
  ResetFrequencyTable(grid);
  grid.Resize(alleles + 1, 2 * loci + 1);
  const bool below = layout.format == FrequencyTableFormat::LabelsBelow;
  for (int l = 1; l <= loci; ++l) {
    // Locus 3 takes rows 5 and 6: frequencies in 5 and labels in 6 with labels below, the other
    // way round with labels above.
    const int frequencyRow = below ? 2 * l - 1 : 2 * l;
    const int labelRow = below ? 2 * l : 2 * l - 1;
    // Element 0 is a placeholder, so allele k lands in column k.
    StringArray f(1), a(1);
    for (int k = 1; k <= Count(labels[static_cast<size_t>(l)]); ++k) {
      f.push_back(FloatToStr(freq[static_cast<size_t>(l)][static_cast<size_t>(k)]));
      a.push_back(IntToStr(labels[static_cast<size_t>(l)][static_cast<size_t>(k)]));
    }
    grid.SetRow(frequencyRow, std::move(f));
    grid.SetRow(labelRow, std::move(a));
  }
  layout.recordCount = IntToStr(2LL * loci);
  layout.columnCount = IntToStr(alleles);
  layout.fileName.clear();
  RelabelFrequencyTable(grid, layout);
}

}  // namespace tav
