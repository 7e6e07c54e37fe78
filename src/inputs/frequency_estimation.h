// Allele labels and frequencies estimated from the raw genotype table.
#pragma once

#include "core/core.h"
#include "job/job_settings.h"

namespace tav {

// Fills freq and labels for loci 1..L of raw: labels in order of first
// appearance (record order, first allele column first, individuals in the age
// range before those outside it), frequencies the normalised counts of the
// individuals in range; a label seen only outside the range counts once. The
// range applies when job.restrictFrequencyRange is set: lo = frequencyAgeMin,
// hi = frequencyAgeMax, k in range when lo <= ages[k] <= hi. Throws
// EConvertError for an age limit that is not an integer.
void EstimateAlleleFrequencies(frequency_list& freq, IntegerArrayList& labels, const dna_type& raw,
                               const DemographicObj& demographic, const JobSettings& job);

// Scales every locus' entries 1..K to sum 1; element 0 and empty loci untouched.
void NormaliseFrequencies(frequency_list& freq);

}  // namespace tav
