#include "inputs/inputs.h"

#include <unordered_map>

namespace tav {

namespace {

// The alleles of one locus in the order they were first met, each found by
// its value in constant time, so a locus of many distinct alleles costs time
// in proportion to its genotypes.
class LocusTally {
 public:
  LocusTally(RealArray& freq, IntegerArray& labels) : freq_(freq), labels_(labels) {}
  // First pass: counts every allele of an individual in range, listing new labels.
  void Count(int32_t value) {
    const auto [it, added] = index_.try_emplace(value, labels_.size());
    if (added) List(value);
    else freq_[it->second] += 1;
  }
  // Second pass: an allele outside the range is only listed, once.
  void ListOnce(int32_t value) {
    if (index_.try_emplace(value, labels_.size()).second) List(value);
  }

 private:
  void List(int32_t value) {
    Append(labels_, value);
    Append(freq_, 1.0);
  }
  RealArray& freq_;
  IntegerArray& labels_;
  std::unordered_map<int32_t, size_t> index_;
};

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
    LocusTally tally(freq[l], labels[l]);
    for (int k = 1; k <= n; ++k)
      if (inRange(k))
        for (int col = 2 * l - 1; col <= 2 * l; ++col) tally.Count(raw.genotypes[k][col]);
    if (!restricted) continue;
    for (int k = 1; k <= n; ++k)
      if (!inRange(k))
        for (int col = 2 * l - 1; col <= 2 * l; ++col) tally.ListOnce(raw.genotypes[k][col]);
  }
  NormaliseFrequencies(freq);
}

void NormaliseFrequencies(frequency_list& freq) {
  for (int l = 1; l <= Count(freq); ++l) {
    RealArray& f = freq[l];
    if (Count(f) == 0) continue;
    double s = 0;
    for (int a = 1; a <= Count(f); ++a) s += f[a];
    // Counts of 3 and 1 plus a label listed once give s = 5 and the frequencies 0.6, 0.2 and 0.2.
    for (int a = 1; a <= Count(f); ++a) f[a] = f[a] / s;
  }
}

}  // namespace tav
