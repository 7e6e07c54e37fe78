// Incremental MDL and Block Code lengths of a pedigree.
#include "sampling/code_lengths.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tav {
namespace {

// The direct evaluations; the lookups of the state hold the same values.
double XLog2X(int32_t x) {
  if (x <= 0) return 0.0;
  const double v = static_cast<double>(x);
  return v * std::log2(v);
}

double Log2Count(int32_t k) { return std::log2(static_cast<double>(k)); }

// The change of log2 C(choices, v) when v grows by one, and when it falls from v.
double GrowTerm(double choices, int32_t v) {
  const double w = v;
  return std::log2((choices - w) / (w + 1));
}

double ShrinkTerm(double choices, int32_t v) {
  const double w = v;
  return std::log2(w / (choices - w + 1));
}

// The parent sets a link can be chosen from: n single parents or n(n-1)/2 pairs.
inline double LinkChoices(int32_t lo, double n) { return lo == 0 ? n : n * (n - 1) / 2; }

template <class Direct>
inline double Lookup(const RealArray& table, int32_t x, Direct direct) {
  return static_cast<size_t>(x) < table.size() ? table[static_cast<size_t>(x)] : direct(x);
}

inline double AddGain(const RealArray& table, int32_t a) {
  return a == 0 ? 0.0 : Lookup(table, a + 1, XLog2X) - Lookup(table, a, XLog2X);
}

inline double RemoveGain(const RealArray& table, int32_t a) {
  return a == 1 ? 0.0 : Lookup(table, a - 1, XLog2X) - Lookup(table, a, XLog2X);
}

inline double Grow(const CodeLengthLookups& t, int32_t lo, double n, int32_t v) {
  return Lookup(lo == 0 ? t.singleGrow : t.pairGrow, v,
                [lo, n](int32_t w) { return GrowTerm(LinkChoices(lo, n), w); });
}

inline double Shrink(const CodeLengthLookups& t, int32_t lo, double n, int32_t v) {
  return Lookup(lo == 0 ? t.singleShrink : t.pairShrink, v,
                [lo, n](int32_t w) { return ShrinkTerm(LinkChoices(lo, n), w); });
}

RealArray Tabulate(int32_t last, const std::function<double(int32_t)>& term) {
  RealArray table(static_cast<size_t>(std::max(last, -1) + 1));
  for (int32_t x = 0; x <= last; ++x) table[static_cast<size_t>(x)] = term(x);
  return table;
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

// The change of a count's x log2 x term when it moves by Sign (+1 or -1).
template <int Sign>
inline double Gain(const RealArray& table, int32_t a) {
  return Sign > 0 ? AddGain(table, a) : RemoveGain(table, a);
}

// Codes (Sign +1) or uncodes (-1) both alleles of individual i at every locus.
// The total's gains are the same at every locus and taken once.
template <int Sign>
void UpdateAllelesOfFounder(int32_t i, EntropyStateObj& state, const dna_type& genotypes,
                            AlleleTableObj& alleleCounts) {
  const IntegerArray& g = genotypes.genotypes[static_cast<size_t>(i)];
  const RealArray& t = state.lookups.xLog2X;
  const double firstTotalGain = Gain<Sign>(t, state.codedAlleleCount);
  const double secondTotalGain = Gain<Sign>(t, state.codedAlleleCount + Sign);
  double length = state.alleleCodeLength;
  for (int32_t l = 1; l <= genotypes.loci; ++l) {
    int32_t a1 = g[static_cast<size_t>(2 * l - 1)];
    int32_t a2 = g[static_cast<size_t>(2 * l)];
    if (a1 > a2) std::swap(a1, a2);
    int32_t* counts = alleleCounts[static_cast<size_t>(l)].data();
    length += firstTotalGain - Gain<Sign>(t, counts[a1]);
    counts[a1] += Sign;
    length += secondTotalGain - Gain<Sign>(t, counts[a2]);
    counts[a2] += Sign;
  }
  state.alleleCodeLength = length;
  state.codedAlleleCount += 2 * Sign;
}

// Codes (Sign +1) or uncodes (-1) the allele the one known parent does not
// explain, at every locus.
template <int Sign>
void UpdateAllelesOfSingle(int32_t i, int32_t parent, EntropyStateObj& state,
                           const dna_type& genotypes, AlleleTableObj& alleleCounts) {
  const IntegerArray& g = genotypes.genotypes[static_cast<size_t>(i)];
  const IntegerArray& p = genotypes.genotypes[static_cast<size_t>(parent)];
  const RealArray& t = state.lookups.xLog2X;
  const double totalGain = Gain<Sign>(t, state.codedAlleleCount);
  double length = state.alleleCodeLength;
  for (int32_t l = 1; l <= genotypes.loci; ++l) {
    int32_t& count = alleleCounts[static_cast<size_t>(l)][static_cast<size_t>(NonParentalAllele(g, p, l))];
    length += totalGain - Gain<Sign>(t, count);
    count += Sign;
  }
  state.alleleCodeLength = length;
  state.codedAlleleCount += Sign;
}

template <int Sign>
void UpdateMDL(int32_t i, int32_t c, EntropyStateObj& state, const LikList& list,
               const dna_type& genotypes, AlleleTableObj& alleleCounts) {
  const EntryParents e = ParentsOf(list, c);
  if (e.hi == 0) {
    UpdateAllelesOfFounder<Sign>(i, state, genotypes, alleleCounts);
    return;
  }
  if (e.lo == 0) UpdateAllelesOfSingle<Sign>(i, e.hi, state, genotypes, alleleCounts);
  const double codeLength = list.codeLength[static_cast<size_t>(c)];
  if (Sign > 0) {
    state.transmissionCodeLength += codeLength;
  } else {
    state.transmissionCodeLength -= codeLength;
  }
}

void AddBlock(EntryParents e, EntropyStateObj& state, ParentTableObj& parentTable,
              const RealArray& inverseBinomials, double n) {
  ParentRow& row = parentTable[static_cast<size_t>(e.lo)];
  const int32_t k = FindParentLink(e.lo, e.hi, parentTable);
  if (k == 0) {
    const CodeLengthLookups& t = state.lookups;
    state.linkCount += 1;
    state.blockCodeLength += Lookup(t.log2Count, state.linkCount, Log2Count);
    Append(row.partners, e.hi);
    Append(row.offspringCounts, 1);
    int32_t& kind = state.linkKindCounts[e.lo == 0 ? 1 : 2];
    state.blockCodeLength += Grow(t, e.lo, n, kind);
    kind += 1;
    state.blockCodeLength += Grow(t, 0, n, state.blockSizeCounts[1]);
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
    const CodeLengthLookups& t = state.lookups;
    state.blockCodeLength -= Lookup(t.log2Count, state.linkCount, Log2Count);
    state.linkCount -= 1;
    int32_t& kind = state.linkKindCounts[e.lo == 0 ? 1 : 2];
    state.blockCodeLength += Shrink(t, e.lo, n, kind);
    kind -= 1;
    state.blockCodeLength += Shrink(t, 0, n, state.blockSizeCounts[1]);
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
  CodeLengthLookups& t = state.lookups;
  const double nd = n;
  t.xLog2X = Tabulate(2 * n + 1, XLog2X);
  t.log2Count = Tabulate(n, Log2Count);
  t.singleGrow = Tabulate(n, [nd](int32_t v) { return GrowTerm(LinkChoices(0, nd), v); });
  t.pairGrow = Tabulate(n, [nd](int32_t v) { return GrowTerm(LinkChoices(1, nd), v); });
  t.singleShrink = Tabulate(n, [nd](int32_t v) { return ShrinkTerm(LinkChoices(0, nd), v); });
  t.pairShrink = Tabulate(n, [nd](int32_t v) { return ShrinkTerm(LinkChoices(1, nd), v); });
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

AlleleTableObj NewAlleleTable(const frequency_list& frequencies, int32_t loci) {
  AlleleTableObj table = NewArray<AlleleTableObj>(loci);
  for (int32_t l = 1; l <= loci; ++l) {
    const int32_t alleles = l <= Count(frequencies) ? Count(frequencies[static_cast<size_t>(l)]) : 0;
    table[static_cast<size_t>(l)] = NewArray<IntegerArray>(alleles);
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
  if (useMDL) UpdateMDL<+1>(i, c, state, list, genotypes, alleleCounts);
  const EntryParents e = ParentsOf(list, c);
  if (useBlock && e.hi > 0) AddBlock(e, state, parentTable, inverseBinomials, Count(lists));
}

void RemoveAssignment(int32_t i, int32_t c, EntropyStateObj& state, const LikListList& lists,
                      const dna_type& genotypes, AlleleTableObj& alleleCounts,
                      ParentTableObj& parentTable, const RealArray& inverseBinomials,
                      bool useMDL, bool useBlock) {
  const LikList& list = lists[static_cast<size_t>(i)];
  if (useMDL) UpdateMDL<-1>(i, c, state, list, genotypes, alleleCounts);
  const EntryParents e = ParentsOf(list, c);
  if (useBlock && e.hi > 0) RemoveBlock(e, state, parentTable, inverseBinomials, Count(lists));
}

}  // namespace tav
