// The genotypes a set of cohort members shows at each locus, as bit sets
// over the cohort's distinct genotypes there. The locus test of a set of
// members depends only on which distinct genotypes occur among them (every
// count it checks grows with the set), so the test of a union is a test of
// the union of two bit sets: no member lists are merged or walked.
// Internal to siblings/.
#pragma once

#include <cstdint>
#include <vector>

#include "core/arrays.h"
#include "core/records.h"

namespace tav::sibsearch {

class GenotypeSets {
 public:
  // members: ascending record numbers; positions count from 0 in that order.
  GenotypeSets(const IntegerArray& members, const dna_type& genotypes);
  // Words of one member's or group's sets over all loci.
  int Stride() const { return stride_; }
  const uint64_t* Member(int position) const { return &memberSets_[static_cast<size_t>(position) * stride_]; }
  // The locus test (SibshipCompatible) of the members whose sets are united
  // in a | b | c (c may be null).
  bool Compatible(const uint64_t* a, const uint64_t* b, const uint64_t* c = nullptr) const;

 private:
  struct Locus {
    int firstWord = 0, words = 0;
    std::vector<int32_t> first, second;  // genotype id -> its ordered labels
    // With at most 64 distinct labels at the locus: genotype id -> each of
    // its two labels as a bit of the locus's labels.
    std::vector<uint64_t> firstBit, secondBit;
  };
  bool Passes(const Locus& locus, const int32_t* ids, int count) const;
  bool PassesByLabels(const Locus& locus, const int32_t* ids, int count) const;
  bool PassesByLists(const Locus& locus, const int32_t* ids, int count) const;
  int stride_ = 0;
  std::vector<Locus> loci_;
  std::vector<uint64_t> memberSets_;  // stride_ words per member position
};

}  // namespace tav::sibsearch
