/*
 * Makes up a frequency table in which each locus has the same alleles and frequencies, either
 * equal or falling as 1/a. The frequencies are computed once and copied to each row of the resized
 * grid. The layout is then set to match, and RelabelFrequencyTable writes the captions from it.
 */
#include <cmath>

#include "core/errors.h"
#include "core/text.h"
#include "data/frequencies.h"

namespace tav {

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode).
double RoundHalfEven(double x) { return std::nearbyint(x); }

}  // namespace

RealArray SyntheticFrequencies(int alleles, SyntheticDistribution distribution) {
  RealArray weights = NewArray<RealArray>(alleles);
  double sum = 0;
  for (int a = 1; a <= alleles; ++a) {
    weights[a] = distribution == SyntheticDistribution::Zipf ? 1.0 / a : 1.0;
    sum += weights[a];
  }
  RealArray p = NewArray<RealArray>(alleles);
  double rounded = 0;
  for (int a = 1; a <= alleles; ++a) {
    p[a] = RoundHalfEven(10000 * weights[a] / sum) / 10000;
    rounded += p[a];
  }
  // The first allele takes up the rounding difference so the sum is 1: three equal alleles round
  // to 0.3333 each, and the first becomes 0.3334.
  if (alleles >= 1) p[1] = p[1] + 1 - rounded;
  return p;
}

void AddSyntheticFrequencies(TextGrid& grid, FrequencyLayout& layout) {
  if (!IsPositiveIntegerText(layout.syntheticLoci)) throw EInvalidInt("Number of loci should be positive integer.");
  const int loci = StrToInt(Trim(layout.syntheticLoci));
  if (!IsPositiveIntegerText(layout.syntheticAlleles))
    throw EInvalidInt("Number of alleles should be positive integer.");
  const int alleles = StrToInt(Trim(layout.syntheticAlleles));

  // Added in 64 bits, so a count at the int limit is tested before the int sums in Resize.
  TextGrid::CheckSize(alleles + 1LL, loci + 1LL);
  grid.Resize(alleles + 1, loci + 1);
  const RealArray p = SyntheticFrequencies(alleles, layout.syntheticDistribution);
  StringArray texts = NewArray<StringArray>(alleles);
  for (int a = 1; a <= alleles; ++a) texts[a] = FloatToStr(p[a]);
  for (int r = 1; r <= loci; ++r)
    for (int a = 1; a <= alleles; ++a) grid.SetCell(a, r, texts[a]);

  // Format and counts must be set before the relabelling, which reads them.
  layout.format = FrequencyTableFormat::NoLabels;
  layout.recordCount = IntToStr(loci);
  layout.columnCount = IntToStr(alleles);
  RelabelFrequencyTable(grid, layout);
}

}  // namespace tav
