// Allele labels and frequencies estimated from the raw genotype table.
#pragma once

#include <cstdint>

#include "core/arrays.h"
#include "core/records.h"
#include "data/data.h"

namespace tav {

// The ages whose individuals' alleles are counted: lo <= age <= hi when
// restricted, every age otherwise.
struct FrequencyAgeRange {
  bool restricted = false;
  int32_t lo = 0;
  int32_t hi = 0;
};

// Fills freq and labels for loci 1..L of raw: labels in order of first
// appearance (record order, first allele column first, individuals in the age
// range before those outside it), frequencies the normalised counts of the
// individuals in range; a label seen only outside the range counts once.
void EstimateAlleleFrequencies(frequency_list& freq, IntegerArrayList& labels, const dna_type& raw,
                               const DemographicObj& demographic, const FrequencyAgeRange& range);

// EstimateAlleleFrequencies over ReadPanelGenotypes of a panel of two-allele
// loci, counted on the packed matrix: the same labels and frequencies but for
// the label 0 of missing alleles, which, where it occurs, is listed last so
// that the alleles keep indices 1 and 2 (the scores do not depend on its place).
void EstimatePanelFrequencies(frequency_list& freq, IntegerArrayList& labels, const GenotypeStore& panel,
                              const DemographicObj& demographic, const FrequencyAgeRange& range, int threads);

// Scales every locus' entries 1..K to sum 1; element 0 and empty loci untouched.
void NormaliseFrequencies(frequency_list& freq);

}  // namespace tav
