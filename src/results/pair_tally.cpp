/*
 * Counts, for each individual, how often each parent pair turns up across sampled pedigrees. Add
 * puts a pair in canonical order and compares it with the first pair seen, kept in first_, before
 * searching the rest in others_. Pairs joins the two in order of first appearance.
 */
#include <algorithm>
#include <utility>

#include "results/results.h"

namespace tav {

namespace {

// (u, v) with u < v, a single parent first, so (a, b) and (b, a) meet.
ParentPair Canonical(ParentPair p) {
  // (7, 3) becomes (3, 7) and (0, 7) becomes (7, 0), while (7, 0) stays.
  if (p.parent1 == 0 || (p.parent2 != 0 && p.parent2 < p.parent1)) std::swap(p.parent1, p.parent2);
  return p;
}

}  // namespace

PairTally::PairTally(int n)
    : n_(n < 0 ? 0 : n), first_(static_cast<size_t>(n_) + 1), others_(static_cast<size_t>(n_) + 1) {}

void PairTally::Add(const PedigreeType& pedigree) { Add(pedigree.data(), static_cast<int>(pedigree.size()) - 1); }

void PairTally::Add(const ParentPair* entries, int count) {
  samples_ += 1;
  // Entries beyond n_ are ignored; samples_ rises even when count is smaller.
  const int n = std::min(n_, count);
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    const ParentPair p = Canonical(entries[k]);
    PairCount& head = first_[k];
    if (head.count > 0 && head.pair == p) {
      head.count += 1;
      continue;
    }
    if (head.count == 0) {
      head = PairCount{p, 1};
      continue;
    }
    std::vector<PairCount>& seen = others_[k];
    auto it = std::find_if(seen.begin(), seen.end(), [&p](const PairCount& c) { return c.pair == p; });
    if (it != seen.end()) it->count += 1;
    else seen.push_back(PairCount{p, 1});
  }
}

std::vector<PairCount> PairTally::Pairs(int i) const {
  const size_t k = static_cast<size_t>(i);
  // Index 0 is unused, and an unseen individual has no pairs.
  if (i < 1 || i > n_ || first_[k].count == 0) return {};
  std::vector<PairCount> pairs;
  pairs.reserve(1 + others_[k].size());
  pairs.push_back(first_[k]);
  pairs.insert(pairs.end(), others_[k].begin(), others_[k].end());
  return pairs;
}

}  // namespace tav
