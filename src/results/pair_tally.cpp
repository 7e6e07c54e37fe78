#include <utility>

#include "results/results.h"

namespace tav {

namespace {

// (u, v) with u < v, a single parent first, so (a, b) and (b, a) meet.
ParentPair Canonical(ParentPair p) {
  if (p.parent1 == 0 || (p.parent2 != 0 && p.parent2 < p.parent1)) std::swap(p.parent1, p.parent2);
  return p;
}

}  // namespace

PairTally::PairTally(int n) : n_(n < 0 ? 0 : n), pairs_(static_cast<size_t>(n_) + 1) {}

void PairTally::Add(const PedigreeType& pedigree) {
  samples_ += 1;
  for (int i = 1; i <= n_ && i < static_cast<int>(pedigree.size()); ++i) {
    const ParentPair p = Canonical(pedigree[static_cast<size_t>(i)]);
    std::vector<PairCount>& seen = pairs_[static_cast<size_t>(i)];
    bool found = false;
    for (PairCount& c : seen) {
      if (c.pair == p) {
        c.count += 1;
        found = true;
        break;
      }
    }
    if (!found) seen.push_back(PairCount{p, 1});
  }
  last_.assign(pedigree.begin(), pedigree.end());
}

}  // namespace tav
