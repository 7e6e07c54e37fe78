#include "inputs/inputs.h"

namespace tav {

namespace {

// Index of value in labels 1..K, 0 when absent.
int FindLabel(const IntegerArray& labels, int32_t value) {
  for (int a = 1; a <= Count(labels); ++a)
    if (labels[a] == value) return a;
  return 0;
}

// First pass: counts every allele of an individual in range, listing new labels.
void CountAllele(RealArray& freq, IntegerArray& labels, int32_t value) {
  const int a = FindLabel(labels, value);
  if (a > 0) {
    freq[a] += 1;
  } else {
    Append(labels, value);
    Append(freq, 1.0);
  }
}

// Second pass: an allele outside the range is only listed, once.
void ListAllele(RealArray& freq, IntegerArray& labels, int32_t value) {
  if (FindLabel(labels, value) > 0) return;
  Append(labels, value);
  Append(freq, 1.0);
}

}  // namespace

void EstimateAlleleFrequencies(frequency_list& freq, IntegerArrayList& labels, const dna_type& raw,
                               const DemographicObj& demographic, const FrequencyAgeRange& range) {
  const bool restricted = range.restricted;
  const int32_t lo = range.lo, hi = range.hi;
  auto inRange = [&](int k) { return !restricted || (lo <= demographic.ages[k] && demographic.ages[k] <= hi); };
  const int n = raw.individuals, L = raw.loci;
  freq.assign(static_cast<size_t>(L) + 1, RealArray(1, 0.0));
  labels.assign(static_cast<size_t>(L) + 1, IntegerArray(1, 0));
  for (int l = 1; l <= L; ++l) {
    for (int k = 1; k <= n; ++k)
      if (inRange(k))
        for (int col = 2 * l - 1; col <= 2 * l; ++col) CountAllele(freq[l], labels[l], raw.genotypes[k][col]);
    if (!restricted) continue;
    for (int k = 1; k <= n; ++k)
      if (!inRange(k))
        for (int col = 2 * l - 1; col <= 2 * l; ++col) ListAllele(freq[l], labels[l], raw.genotypes[k][col]);
  }
  NormaliseFrequencies(freq);
}

void NormaliseFrequencies(frequency_list& freq) {
  for (int l = 1; l <= Count(freq); ++l) {
    RealArray& f = freq[l];
    if (Count(f) == 0) continue;
    double s = 0;
    for (int a = 1; a <= Count(f); ++a) s += f[a];
    for (int a = 1; a <= Count(f); ++a) f[a] = f[a] / s;
  }
}

}  // namespace tav
