// Internal to candidates/: the individuals grouped by age, so that an
// offspring visits only the candidates inside its age window, and exact
// early rejections from allele-presence bit sets. A rejection here is one
// ScoreCandidate would also make (a locus no allele of the parents can
// explain has probability exactly 0); whatever is not rejected is scored as
// before, so the lists are the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "candidates/candidates.h"

namespace tav {

// Records of one age (or of every unknown age), ascending, with one bit set
// per member and locus: carries[l][a] has the bit of every member that
// carries allele a at locus l, or that no exact test can exclude there
// (a missing or unusual allele).
struct AgeBucket {
  int32_t age = -1;                // -1: the unknown ages
  std::vector<int32_t> members;    // record numbers, ascending
  int32_t females = 0, males = 0;  // sex 1 and sex 2 among the members
  size_t words = 0;                // 64-bit words per bit set
  std::vector<uint64_t> bits;      // [locus][allele][word], loci 1..L, alleles 0..K_l
};

class CandidateScreen {
 public:
  // alleleSets off: only the age windows and the pair estimate (Count,
  // Compatible, PreparePairs, AddPairCandidate) are used, as for a panel.
  // Genotypes are read from rows or from in.recoded.packed.
  CandidateScreen(const ScoringInputs& in, const DemographicObj& demographic, bool useSex, bool alleleSets = true);

  // The age-compatible individuals j != i in increasing record order
  // (every one when either age is unknown), and their counts of sex 1 and 2.
  struct Window {
    int64_t compatible = 0, females = 0, males = 0;
  };
  Window Count(int i) const;
  // The age-compatible individuals j != i for which keep(j) holds, ascending.
  template <class Keep>
  void Compatible(int i, std::vector<int32_t>& out, Keep&& keep) const {
    thread_local std::vector<const AgeBucket*> buckets;
    BucketsFor(i, buckets);
    out.clear();
    for (const AgeBucket* b : buckets)
      for (const int32_t r : b->members)
        if (r != i && keep(r)) out.push_back(r);
    std::sort(out.begin(), out.end());
  }
  // The age-compatible candidates of i that the single screen cannot reject,
  // ascending. scratch is reused between calls.
  void Singles(int i, std::vector<int32_t>& out, std::vector<uint64_t>& scratch) const;

  // The pair screen of offspring i: Prepare with i, Add each accepted single
  // in order, then Rejects(a, b) tells whether the pair of the a-th and b-th
  // single is certainly outside the tolerance.
  struct PairScreen {
    bool usable = false;  // false: loci beyond 64, nothing is rejected
    uint64_t homozygous = 0, loci = 0;
    std::vector<uint64_t> hasE, hasF, wild;  // per single: bits over loci 0..L-1
    int32_t maxMiscall = 0, maxDropout = 0, maxCombined = 0;
    bool Rejects(size_t a, size_t b) const;
  };
  void PreparePairs(int i, PairScreen& screen) const;
  void AddPairCandidate(int i, int u, PairScreen& screen) const;

  // Bytes of the screen's tables (the bit sets and the member lists).
  int64_t Bytes() const;

 private:
  bool Wild(int individual, int locus) const;  // no exact claim possible at the locus
  IntPair Alleles(int individual, int locus) const;
  void BucketsFor(int i, std::vector<const AgeBucket*>& out) const;

  const ScoringInputs& in_;
  const DemographicObj& demo_;
  bool useSex_;
  int tolerance_;                     // singles: min(maxMiscall, maxCombined)
  std::vector<size_t> alleleOffset_;  // per locus: first allele row of its bit sets
  size_t alleleRows_ = 0;
  std::vector<AgeBucket> known_;  // known ages, ascending
  AgeBucket unknown_;             // every unknown age
};

}  // namespace tav
