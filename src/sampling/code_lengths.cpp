// Incremental MDL and Block Code lengths of a pedigree.
#include "sampling/code_lengths.h"

#include <algorithm>
#include <cmath>

namespace tav {
namespace {

double XLog2X(int32_t x) {
  if (x <= 0) return 0.0;
  const double v = static_cast<double>(x);
  return v * std::log2(v);
}

// x log2 x from the table when it reaches that far; same bits either way.
inline double LookupXLog2X(const RealArray& table, int32_t x) {
  return static_cast<size_t>(x) < table.size() ? table[static_cast<size_t>(x)] : XLog2X(x);
}

inline double AddGain(const RealArray& table, int32_t a) {
  return a == 0 ? 0.0 : LookupXLog2X(table, a + 1) - LookupXLog2X(table, a);
}

inline double RemoveGain(const RealArray& table, int32_t a) {
  return a == 1 ? 0.0 : LookupXLog2X(table, a - 1) - LookupXLog2X(table, a);
}

// The allele of individual i at locus l that its one known parent does not
// explain: the larger allele when the smaller one is among the parent's.
inline int32_t NonParentalAllele(const IntegerArray& child, const IntegerArray& parent, int32_t l) {
  int32_t a1 = child[2 * l - 1];
  int32_t a2 = child[2 * l];
  if (a1 > a2) std::swap(a1, a2);
  return (a1 == parent[2 * l - 1] || a1 == parent[2 * l]) ? a2 : a1;
}

struct EntryParents {
  int32_t lo;
  int32_t hi;
};

inline EntryParents ParentsOf(const LikList& list, int32_t c) {
  const ParentPair& p = list.pairs[static_cast<size_t>(c)];
  return {std::min(p.parent1, p.parent2), std::max(p.parent1, p.parent2)};
}

// Sign +1 adds the entry, -1 removes it; the allele counts move the same way.
void UpdateAllelesOfFounder(int32_t i, int sign, EntropyStateObj& state, const dna_type& genotypes,
                            AlleleTableObj& alleleCounts) {
  const IntegerArray& g = genotypes.genotypes[static_cast<size_t>(i)];
  const RealArray& t = state.xLog2X;
  const int32_t n0 = state.codedAlleleCount;
  for (int32_t l = 1; l <= genotypes.loci; ++l) {
    int32_t a1 = g[static_cast<size_t>(2 * l - 1)];
    int32_t a2 = g[static_cast<size_t>(2 * l)];
    if (a1 > a2) std::swap(a1, a2);
    int32_t* counts = alleleCounts[static_cast<size_t>(l)].data();
    if (sign > 0) {
      state.alleleCodeLength += AddGain(t, n0) - AddGain(t, counts[a1]);
      counts[a1] += 1;
      state.alleleCodeLength += AddGain(t, n0 + 1) - AddGain(t, counts[a2]);
      counts[a2] += 1;
    } else {
      state.alleleCodeLength += RemoveGain(t, n0) - RemoveGain(t, counts[a1]);
      counts[a1] -= 1;
      state.alleleCodeLength += RemoveGain(t, n0 - 1) - RemoveGain(t, counts[a2]);
      counts[a2] -= 1;
    }
  }
  state.codedAlleleCount += 2 * sign;
}

void UpdateAllelesOfSingle(int32_t i, int32_t parent, int sign, EntropyStateObj& state,
                           const dna_type& genotypes, AlleleTableObj& alleleCounts) {
  const IntegerArray& g = genotypes.genotypes[static_cast<size_t>(i)];
  const IntegerArray& p = genotypes.genotypes[static_cast<size_t>(parent)];
  const RealArray& t = state.xLog2X;
  const int32_t n0 = state.codedAlleleCount;
  for (int32_t l = 1; l <= genotypes.loci; ++l) {
    const int32_t b = NonParentalAllele(g, p, l);
    int32_t& count = alleleCounts[static_cast<size_t>(l)][static_cast<size_t>(b)];
    if (sign > 0) {
      state.alleleCodeLength += AddGain(t, n0) - AddGain(t, count);
      count += 1;
    } else {
      state.alleleCodeLength += RemoveGain(t, n0) - RemoveGain(t, count);
      count -= 1;
    }
  }
  state.codedAlleleCount += sign;
}

void UpdateMDL(int32_t i, int32_t c, int sign, EntropyStateObj& state, const LikList& list,
               const dna_type& genotypes, AlleleTableObj& alleleCounts) {
  const EntryParents e = ParentsOf(list, c);
  if (e.hi == 0) {
    UpdateAllelesOfFounder(i, sign, state, genotypes, alleleCounts);
    return;
  }
  if (e.lo == 0) UpdateAllelesOfSingle(i, e.hi, sign, state, genotypes, alleleCounts);
  const double codeLength = list.codeLength[static_cast<size_t>(c)];
  if (sign > 0) {
    state.transmissionCodeLength += codeLength;
  } else {
    state.transmissionCodeLength -= codeLength;
  }
}

// The parent sets a link can be chosen from: n single parents or n(n-1)/2 pairs.
inline double LinkChoices(int32_t lo, double n) { return lo == 0 ? n : n * (n - 1) / 2; }

void AddBlock(EntryParents e, EntropyStateObj& state, ParentTableObj& parentTable,
              const RealArray& inverseBinomials, double n) {
  ParentRow& row = parentTable[static_cast<size_t>(e.lo)];
  const int32_t k = FindParentLink(e.lo, e.hi, parentTable);
  if (k == 0) {
    state.linkCount += 1;
    state.blockCodeLength += std::log2(static_cast<double>(state.linkCount));
    Append(row.partners, e.hi);
    Append(row.offspringCounts, 1);
    int32_t& kind = state.linkKindCounts[e.lo == 0 ? 1 : 2];
    double v = kind;
    state.blockCodeLength += std::log2((LinkChoices(e.lo, n) - v) / (v + 1));
    kind += 1;
    v = state.blockSizeCounts[1];
    state.blockCodeLength += std::log2((n - v) / (v + 1));
    state.blockSizeCounts[1] += 1;
    return;
  }
  const int32_t s = row.offspringCounts[static_cast<size_t>(k)];
  const double m = state.blockSizeCounts[static_cast<size_t>(s)];
  const double m1 = state.blockSizeCounts[static_cast<size_t>(s + 1)];
  const double r = inverseBinomials[static_cast<size_t>(s)];
  state.blockCodeLength +=
      std::log2((m / (m1 + 1)) * ((n - s) / (s + 1) - m1 * r) / (1 - (m - 1) * r));
  state.blockSizeCounts[static_cast<size_t>(s)] -= 1;
  state.blockSizeCounts[static_cast<size_t>(s + 1)] += 1;
  row.offspringCounts[static_cast<size_t>(k)] += 1;
}

void RemoveBlock(EntryParents e, EntropyStateObj& state, ParentTableObj& parentTable,
                 const RealArray& inverseBinomials, double n) {
  ParentRow& row = parentTable[static_cast<size_t>(e.lo)];
  const int32_t k = FindParentLink(e.lo, e.hi, parentTable);
  const int32_t s = row.offspringCounts[static_cast<size_t>(k)];
  if (s == 1) {
    state.blockCodeLength -= std::log2(static_cast<double>(state.linkCount));
    state.linkCount -= 1;
    int32_t& kind = state.linkKindCounts[e.lo == 0 ? 1 : 2];
    double v = kind;
    state.blockCodeLength += std::log2(v / (LinkChoices(e.lo, n) - v + 1));
    kind -= 1;
    v = state.blockSizeCounts[1];
    state.blockCodeLength += std::log2(v / (n - v + 1));
    state.blockSizeCounts[1] -= 1;
    row.partners.erase(row.partners.begin() + k);
    row.offspringCounts.erase(row.offspringCounts.begin() + k);
    return;
  }
  const double m = state.blockSizeCounts[static_cast<size_t>(s)];
  const double m1 = state.blockSizeCounts[static_cast<size_t>(s - 1)];
  const double r = inverseBinomials[static_cast<size_t>(s)];
  state.blockCodeLength +=
      std::log2((m / (m1 + 1)) * (s / (n - s + 1) - m1 * r) / (1 - (m - 1) * r));
  state.blockSizeCounts[static_cast<size_t>(s)] -= 1;
  state.blockSizeCounts[static_cast<size_t>(s - 1)] += 1;
  row.offspringCounts[static_cast<size_t>(k)] -= 1;
}

const RealArray kNoTable;

}  // namespace

double AddCodeLengthGain(int32_t a) { return AddGain(kNoTable, a); }

double RemoveCodeLengthGain(int32_t a) { return RemoveGain(kNoTable, a); }

EntropyStateObj NewEntropyState(int32_t n) {
  EntropyStateObj state;
  state.blockSizeCounts = NewArray<IntegerArray>(n);
  state.linkKindCounts = NewArray<IntegerArray>(2);
  // Counts never pass 2n alleles per locus; one more covers the gain at 2n.
  state.xLog2X.resize(static_cast<size_t>(2 * std::max(n, 0) + 2));
  for (size_t x = 0; x < state.xLog2X.size(); ++x) state.xLog2X[x] = XLog2X(static_cast<int32_t>(x));
  return state;
}

ParentTableObj NewParentTable(const LikListList& lists) {
  const int32_t n = Count(lists);
  IntegerArray entries = NewArray<IntegerArray>(n);
  for (int32_t i = 1; i <= n; ++i) {
    const LikList& list = lists[static_cast<size_t>(i)];
    for (int32_t c = 1; c <= Count(list.pairs); ++c) {
      const EntryParents e = ParentsOf(list, c);
      if (e.hi > 0 && e.lo >= 0 && e.lo <= n) entries[static_cast<size_t>(e.lo)] += 1;
    }
  }
  ParentTableObj table(static_cast<size_t>(n) + 1);
  for (int32_t lo = 0; lo <= n; ++lo) {
    // Distinct links of row lo are bounded by its entries and by its partners above lo.
    const size_t room = static_cast<size_t>(std::min(entries[static_cast<size_t>(lo)], n - lo)) + 1;
    ParentRow& row = table[static_cast<size_t>(lo)];
    row.partners.reserve(room);
    row.offspringCounts.reserve(room);
    row.partners.resize(1);
    row.offspringCounts.resize(1);
  }
  return table;
}

AlleleTableObj NewAlleleTable(const frequency_list& frequencies) {
  AlleleTableObj table = NewArray<AlleleTableObj>(Count(frequencies));
  for (int32_t l = 1; l <= Count(frequencies); ++l) {
    table[static_cast<size_t>(l)] = NewArray<IntegerArray>(Count(frequencies[static_cast<size_t>(l)]));
  }
  return table;
}

RealArray BuildInverseBinomials(int32_t n) {
  RealArray r = NewArray<RealArray>(n);
  r[0] = 1.0;
  for (int32_t s = 1; s <= n; ++s) {
    r[static_cast<size_t>(s)] = s * r[static_cast<size_t>(s - 1)] / (n - s + 1);
  }
  return r;
}

int32_t FindParentLink(int32_t x, int32_t y, const ParentTableObj& parentTable) {
  const IntegerArray& partners = parentTable[static_cast<size_t>(std::min(x, y))].partners;
  const int32_t hi = std::max(x, y);
  const int32_t count = Count(partners);
  for (int32_t k = 1; k <= count; ++k) {
    if (partners[static_cast<size_t>(k)] == hi) return k;
  }
  return 0;
}

void AddAssignment(int32_t i, int32_t c, EntropyStateObj& state, const LikListList& lists,
                   const dna_type& genotypes, AlleleTableObj& alleleCounts,
                   ParentTableObj& parentTable, const RealArray& inverseBinomials, bool useMDL,
                   bool useBlock) {
  const LikList& list = lists[static_cast<size_t>(i)];
  if (useMDL) UpdateMDL(i, c, +1, state, list, genotypes, alleleCounts);
  const EntryParents e = ParentsOf(list, c);
  if (useBlock && e.hi > 0) AddBlock(e, state, parentTable, inverseBinomials, Count(lists));
}

void RemoveAssignment(int32_t i, int32_t c, EntropyStateObj& state, const LikListList& lists,
                      const dna_type& genotypes, AlleleTableObj& alleleCounts,
                      ParentTableObj& parentTable, const RealArray& inverseBinomials,
                      bool useMDL, bool useBlock) {
  const LikList& list = lists[static_cast<size_t>(i)];
  if (useMDL) UpdateMDL(i, c, -1, state, list, genotypes, alleleCounts);
  const EntryParents e = ParentsOf(list, c);
  if (useBlock && e.hi > 0) RemoveBlock(e, state, parentTable, inverseBinomials, Count(lists));
}

}  // namespace tav
