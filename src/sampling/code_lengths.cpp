// Incremental MDL and Block Code lengths of a pedigree.
//
// Why the updates are exact changes of the closed forms (header):
//
// Allele code. Per locus the length is N log2 N - sum_a c_a log2 c_a, the
// adaptive code of N alleles whose counts are c_a. Coding one more allele a
// raises N and c_a by one, so the length changes by g(N) - g(c_a) with
// g(x) = (x+1) log2(x+1) - x log2 x (AddCodeLengthGain; g(0) = 0 as
// 0 log2 0 = 0). A founder entry codes both alleles, the second after the
// first (its total is then N + 1, its count already raised when both alleles
// are equal); a single-parent entry codes the one allele the parent does not
// explain. Removal is the same with r(x) = (x-1) log2(x-1) - x log2 x.
//
// Block Code. Each term is log2 of a binomial, and
//   log2 C(M, v+1) - log2 C(M, v) = log2((M - v) / (v + 1))   (grow)
//   log2 C(M, v-1) - log2 C(M, v) = log2(v / (M - v + 1))     (shrink)
// with M = n for single-parent links and M = n(n-1)/2 for pairs; log2 K!
// grows by log2 K when K becomes K. A new link adds one link of its kind and
// one block of size 1. An individual joining a link of s offspring moves one
// block from size s to s + 1: with m = m_s, m' = m_{s+1}, B_s = C(n, s) and
// R = 1 / B_s, the two binomial terms change by
//   log2 C(B_s, m-1) - log2 C(B_s, m) = log2(m / (B_s - m + 1))
//   log2 C(B_{s+1}, m'+1) - log2 C(B_{s+1}, m') = log2((B_{s+1} - m') / (m' + 1)),
// and B_{s+1} = B_s (n - s) / (s + 1). Dividing numerator and denominator by
// B_s gives the sum as
//   log2( (m / (m' + 1)) ((n - s) / (s + 1) - m' R) / (1 - (m - 1) R) ),
// one logarithm and no binomial larger than a double holds. Leaving a link of
// s offspring is the same with B_{s-1} = B_s s / (n - s + 1).
#include "sampling/code_lengths.h"

#include <algorithm>
#include <cmath>
#include <functional>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tav {
namespace {

// The direct evaluations; the lookups of the state hold the same values.
double XLog2X(int32_t x) {
  if (x <= 0) return 0.0;
  const double v = static_cast<double>(x);
  return v * std::log2(v);
}

double AddGainDirect(int32_t a) { return a == 0 ? 0.0 : XLog2X(a + 1) - XLog2X(a); }
double RemoveGainDirect(int32_t a) { return a == 1 ? 0.0 : XLog2X(a - 1) - XLog2X(a); }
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

// A block of s offspring (m blocks of that size, m1 of size s + 1, r = 1 / C(n, s))
// gains an offspring; and one (m1 blocks of size s - 1) loses one.
double JoinTerm(double n, int32_t s, double m, double m1, double r) {
  return std::log2((m / (m1 + 1)) * ((n - s) / (s + 1) - m1 * r) / (1 - (m - 1) * r));
}

double LeaveTerm(double n, int32_t s, double m, double m1, double r) {
  return std::log2((m / (m1 + 1)) * (s / (n - s + 1) - m1 * r) / (1 - (m - 1) * r));
}

// The parent sets a link can be chosen from: n single parents or n(n-1)/2 pairs.
inline double LinkChoices(bool single, double n) { return single ? n : n * (n - 1) / 2; }

template <class Direct>
inline double Lookup(const RealArray& table, int32_t x, Direct direct) {
  return static_cast<size_t>(x) < table.size() ? table[static_cast<size_t>(x)] : direct(x);
}

// The change of a count's x log2 x term when it moves by Sign (+1 or -1).
template <int Sign>
inline double Gain(const CodeLengthLookups& t, int32_t a) {
  const RealArray& table = Sign > 0 ? t.addGain : t.removeGain;
  assert(a >= -1 && static_cast<size_t>(a) + 1 < table.size());
  return table[static_cast<size_t>(a + 1)];
}

inline double Grow(const CodeLengthLookups& t, bool single, double n, int32_t v) {
  return Lookup(single ? t.singleGrow : t.pairGrow, v,
                [single, n](int32_t w) { return GrowTerm(LinkChoices(single, n), w); });
}

inline double Shrink(const CodeLengthLookups& t, bool single, double n, int32_t v) {
  return Lookup(single ? t.singleShrink : t.pairShrink, v,
                [single, n](int32_t w) { return ShrinkTerm(LinkChoices(single, n), w); });
}

RealArray Tabulate(int32_t last, const std::function<double(int32_t)>& term) {
  RealArray table(static_cast<size_t>(std::max(last, -1) + 1));
  for (int32_t x = 0; x <= last; ++x) table[static_cast<size_t>(x)] = term(x);
  return table;
}

CodeLengthLookups NewLookups(int32_t n) {
  CodeLengthLookups t;
  const double nd = n;
  t.addGain = Tabulate(2 * n + 3, [](int32_t i) { return AddGainDirect(i - 1); });
  t.removeGain = Tabulate(2 * n + 3, [](int32_t i) { return RemoveGainDirect(i - 1); });
  t.log2Count = Tabulate(n, Log2Count);
  t.singleGrow = Tabulate(n, [nd](int32_t v) { return GrowTerm(LinkChoices(true, nd), v); });
  t.pairGrow = Tabulate(n, [nd](int32_t v) { return GrowTerm(LinkChoices(false, nd), v); });
  t.singleShrink = Tabulate(n, [nd](int32_t v) { return ShrinkTerm(LinkChoices(true, nd), v); });
  t.pairShrink = Tabulate(n, [nd](int32_t v) { return ShrinkTerm(LinkChoices(false, nd), v); });
  return t;
}

// Reserves room for count elements and, where the system has them, asks for
// large pages under it: the chain reads these tables at random, and small
// pages would cost a page-table walk for nearly every read. Before the first
// write, so the pages are made large from the start.
template <class T>
void ReserveForRandomReads(std::vector<T>& table, size_t count) {
  table.reserve(count);
#ifdef __linux__
  constexpr uintptr_t kLargePage = uintptr_t{1} << 21;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(table.data()) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(table.data()) + count * sizeof(T)) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

struct EntryParents {
  int32_t lo;
  int32_t hi;
};

inline EntryParents ParentsOf(const LikList& list, int32_t c) {
  const ParentPair& p = list.pairs[static_cast<size_t>(c)];
  return {std::min(p.parent1, p.parent2), std::max(p.parent1, p.parent2)};
}

}  // namespace

// The alleles an entry codes, as slots (indices into the allele counts). A
// founder entry codes both alleles of every locus, smaller index first; a
// single-parent entry one of them, the larger where its mask bit is set.
struct CodeLengthState::EntryCode {
  const int32_t* pairs = nullptr;  // the individual's two slots per locus, loci in order
  const uint32_t* mask = nullptr;  // single-parent entry: one bit per locus
  int32_t perLocus = 0;            // 2 founder, 1 single parent, 0 otherwise

  // The slot a single-parent entry codes at locus l (from 0).
  int32_t Single(int32_t l) const { return pairs[2 * l + ((mask[l >> 5] >> (l & 31)) & 1u)]; }
};

namespace {

using EntryCode = CodeLengthState::EntryCode;

// The slots an entry coding P alleles a locus codes at locus l, unused ones
// -1 (no slot equals it).
template <int P>
inline void LocusSlots(const EntryCode& code, int32_t l, int32_t slots[2]) {
  slots[0] = P == 2 ? code.pairs[2 * l] : P == 1 ? code.Single(l) : -1;
  slots[1] = P == 2 ? code.pairs[2 * l + 1] : -1;
}

inline int32_t Matches(const int32_t slots[2], int32_t x) { return (slots[0] == x) + (slots[1] == x); }

// The terms a move adds to the allele code length, pass by pass: removing
// `from` (PF alleles a locus), adding `to` (PT), and for the undo removing
// `to` and adding `from`. As in the sequential updates, a count reads as it
// stands after the earlier passes (only slots of one locus can coincide) and,
// for the second slot of a founder entry, after its first; the total is the
// coded-allele count at the start of each pass, one more (less) for the second
// slot of an addition (removal). terms holds the removal terms at 0, the
// addition terms at 2 * loci and the undo's terms (removing `to`, then adding
// `from`) in one run from 4 * loci; term j of locus l of an entry coding k
// alleles a locus at l * k + j of its segment.
//
// The lengths are the sums of the terms taken one by one, in that order:
// `undo` first (the terms of the move dropped before, which wait to be added
// to the length: each addition waits for the one before, so they are spread
// over the loci and run beside the independent work of this move's terms),
// then this move's removal and addition terms. Returns the move's length; the
// length the dropped move left goes to `settled`. The local sums keep the
// additions out of memory, where the stores of the terms would hold them up.
template <int PF, int PT>
double AlleleTerms(const EntryCode& from, const EntryCode& to, int32_t total, const int32_t* counts,
                   const CodeLengthLookups& t, int32_t loci, double* terms, double length, const double* undo,
                   int32_t undoCount, double& settled) {
  const int32_t afterRemoval = total - PF, afterAddition = afterRemoval + PT;
  const double removeFirst = Gain<-1>(t, total), removeSecond = Gain<-1>(t, total - 1);
  const double addFirst = Gain<+1>(t, afterRemoval), addSecond = Gain<+1>(t, afterRemoval + 1);
  const double undoFirst = Gain<-1>(t, afterAddition), undoSecond = Gain<-1>(t, afterAddition - 1);
  double* removeFrom = terms;
  double* addTo = terms + 2 * loci;
  double* removeTo = terms + 4 * loci;
  double* addFrom = removeTo + PT * loci;
  const int32_t share = loci > 0 ? (undoCount + loci - 1) / loci : 0;
  int32_t undone = 0;
  for (int32_t l = 0; l < loci; ++l) {
    for (int32_t k = 0; k < share; ++k, ++undone) {
      if (undone < undoCount) length += undo[undone];
    }
    int32_t f[2], e[2];
    LocusSlots<PF>(from, l, f);
    LocusSlots<PT>(to, l, e);
    for (int32_t j = 0; j < PF; ++j) {
      const int32_t repeat = j == 1 && f[0] == f[1];
      const int32_t before = counts[f[j]];
      removeFrom[l * PF + j] = (j == 0 ? removeFirst : removeSecond) - Gain<-1>(t, before - repeat);
      addFrom[l * PF + j] = (j == 0 ? addFirst : addSecond) - Gain<+1>(t, before - Matches(f, f[j]) + repeat);
    }
    for (int32_t j = 0; j < PT; ++j) {
      const int32_t repeat = j == 1 && e[0] == e[1];
      const int32_t removed = counts[e[j]] - Matches(f, e[j]);
      addTo[l * PT + j] = (j == 0 ? addFirst : addSecond) - Gain<+1>(t, removed + repeat);
      removeTo[l * PT + j] = (j == 0 ? undoFirst : undoSecond) - Gain<-1>(t, removed + Matches(e, e[j]) - repeat);
    }
  }
  for (; undone < undoCount; ++undone) length += undo[undone];
  settled = length;
  for (int32_t k = 0; k < PF * loci; ++k) length += removeFrom[k];
  for (int32_t k = 0; k < PT * loci; ++k) length += addTo[k];
  return length;
}

double AlleleTermsOfMove(const EntryCode& from, const EntryCode& to, int32_t total, const int32_t* counts,
                         const CodeLengthLookups& t, int32_t loci, double* terms, double length, const double* undo,
                         int32_t undoCount, double& settled) {
  using Terms = double (*)(const EntryCode&, const EntryCode&, int32_t, const int32_t*, const CodeLengthLookups&,
                           int32_t, double*, double, const double*, int32_t, double&);
  static constexpr Terms kByKinds[3][3] = {{AlleleTerms<0, 0>, AlleleTerms<0, 1>, AlleleTerms<0, 2>},
                                           {AlleleTerms<1, 0>, AlleleTerms<1, 1>, AlleleTerms<1, 2>},
                                           {AlleleTerms<2, 0>, AlleleTerms<2, 1>, AlleleTerms<2, 2>}};
  return kByKinds[from.perLocus][to.perLocus](from, to, total, counts, t, loci, terms, length, undo, undoCount,
                                              settled);
}

// Adds Sign to the counts of every slot the entry codes.
template <int Sign>
void CountAlleles(const EntryCode& code, int32_t* counts, int32_t loci) {
  if (code.perLocus == 1) {
    for (int32_t l = 0; l < loci; ++l) counts[code.Single(l)] += Sign;
  } else if (code.perLocus == 2) {
    for (int32_t k = 0; k < 2 * loci; ++k) counts[code.pairs[k]] += Sign;
  }
}

}  // namespace

// ---- BlockScratch -----------------------------------------------------------

void BlockScratch::Start(const EntropyStateObj& state, const ParentTableObj& links) {
  state_ = &state;
  links_ = &links;
  linkCount = state.linkCount;
  kinds[1] = state.linkKindCounts[1];
  kinds[2] = state.linkKindCounts[2];
  sizes_.Clear();
  offspring_.Clear();
}

void BlockScratch::Commit(EntropyStateObj& state, ParentTableObj& links) const {
  state.linkCount = linkCount;
  state.linkKindCounts[1] = kinds[1];
  state.linkKindCounts[2] = kinds[2];
  sizes_.CommitTo(state.blockSizeCounts);
  offspring_.CommitTo(links.offspringCounts);
}

// ---- free functions ---------------------------------------------------------

double AddCodeLengthGain(int32_t a) { return AddGainDirect(a); }

double RemoveCodeLengthGain(int32_t a) { return RemoveGainDirect(a); }

RealArray BuildInverseBinomials(int32_t n) {
  RealArray r = NewArray<RealArray>(n);
  r[0] = 1.0;
  for (int32_t s = 1; s <= n; ++s) {
    r[static_cast<size_t>(s)] = s * r[static_cast<size_t>(s - 1)] / (n - s + 1);
  }
  return r;
}

// ---- CodeLengthState: set-up ------------------------------------------------

namespace {

// Numbers the distinct links of the entries, the single-parent links first,
// each where its first entry comes (individuals in order, then entries), and
// files each entry's link and code length. Linear in the number of entries:
// only the two-parent entries are grouped by their smaller parent to find the
// repeats of a pair.
ParentTableObj NumberLinks(const LikListList& lists, const IntegerArray& entryStart, std::vector<EntryFacts>& entries) {
  const int32_t n = Count(lists);
  const size_t rows = static_cast<size_t>(n) + 1;
  ParentTableObj t;
  int32_t links = 0;
  IntegerArray number(rows, 0);  // per larger parent: its link in the row being numbered
  IntegerArray rowStart(rows + 1, 0);
  for (int32_t i = 1; i <= n; ++i) {
    const LikList& list = lists[static_cast<size_t>(i)];
    for (int32_t c = 1; c <= Count(list.pairs); ++c) {
      EntryFacts& facts = entries[static_cast<size_t>(entryStart[static_cast<size_t>(i)] + c)];
      facts.codeLength = list.codeLength[static_cast<size_t>(c)];
      const EntryParents e = ParentsOf(list, c);
      if (e.hi == 0) continue;
      if (e.lo > 0) {
        rowStart[static_cast<size_t>(e.lo) + 1] += 1;
        continue;
      }
      int32_t& link = number[static_cast<size_t>(e.hi)];
      if (link == 0) link = ++links;
      facts.link = link;
    }
  }
  t.singleLinks = links;
  for (size_t lo = 1; lo <= rows; ++lo) rowStart[lo] += rowStart[lo - 1];
  IntegerArray fill(rowStart.begin(), rowStart.end() - 1);
  std::vector<int32_t> hiOf(static_cast<size_t>(rowStart.back())), entryOf(hiOf.size());
  for (int32_t i = 1; i <= n; ++i) {
    const LikList& list = lists[static_cast<size_t>(i)];
    for (int32_t c = 1; c <= Count(list.pairs); ++c) {
      const EntryParents e = ParentsOf(list, c);
      if (e.lo == 0) continue;
      const size_t at = static_cast<size_t>(fill[static_cast<size_t>(e.lo)]++);
      hiOf[at] = e.hi;
      entryOf[at] = entryStart[static_cast<size_t>(i)] + c;
    }
  }
  IntegerArray seenInRow(rows, -1);
  for (size_t lo = 1; lo < rows; ++lo) {
    for (int32_t at = rowStart[lo]; at < fill[lo]; ++at) {
      const size_t hi = static_cast<size_t>(hiOf[static_cast<size_t>(at)]);
      if (seenInRow[hi] != static_cast<int32_t>(lo)) {
        seenInRow[hi] = static_cast<int32_t>(lo);
        number[hi] = ++links;
      }
      entries[static_cast<size_t>(entryOf[static_cast<size_t>(at)])].link = number[hi];
    }
  }
  ReserveForRandomReads(t.offspringCounts, static_cast<size_t>(links) + 1);
  t.offspringCounts.assign(static_cast<size_t>(links) + 1, 0);
  return t;
}

}  // namespace

CodeLengthState::CodeLengthState(const LikListList& lists, const dna_type& genotypes, const frequency_list& frequencies,
                                 bool useMDL, bool useBlock)
    : lists_(lists), genotypes_(genotypes), n_(Count(lists)), useMDL_(useMDL), useBlock_(useBlock) {
  state_.blockSizeCounts = NewArray<IntegerArray>(n_);
  state_.linkKindCounts = NewArray<IntegerArray>(2);
  lookups_ = NewLookups(n_);
  inverseBinomials_ = BuildInverseBinomials(n_);

  entryStart_.assign(static_cast<size_t>(n_) + 2, 0);
  for (int32_t i = 1; i <= n_; ++i) {
    entryStart_[static_cast<size_t>(i) + 1] = entryStart_[static_cast<size_t>(i)] +
                                              Count(lists[static_cast<size_t>(i)].pairs);
  }
  const size_t entries = static_cast<size_t>(entryStart_[static_cast<size_t>(n_) + 1]) + 1;
  ReserveForRandomReads(entries_, entries);
  entries_.assign(entries, EntryFacts{});
  links_ = NumberLinks(lists, entryStart_, entries_);

  const int32_t loci = genotypes.loci;
  alleleStart_.assign(static_cast<size_t>(loci) + 1, 0);
  int32_t alleleSlots = 0;
  for (int32_t l = 1; l <= loci; ++l) {
    alleleStart_[static_cast<size_t>(l)] = alleleSlots;
    alleleSlots += (l <= Count(frequencies) ? Count(frequencies[static_cast<size_t>(l)]) : 0) + 1;
  }
  alleleCounts_.assign(static_cast<size_t>(alleleSlots), 0);

  if (useMDL) ListCodedAlleles();
}

// The slots of every individual's alleles, and for every single-parent entry
// the mask of the alleles its parent does not explain: at a locus, the
// larger allele when the smaller one is among the parent's, else the smaller.
void CodeLengthState::ListCodedAlleles() {
  constexpr int32_t kRowsAhead = 24;
  const int32_t loci = genotypes_.loci;
  const size_t width = 2 * static_cast<size_t>(loci);
  const size_t words = (static_cast<size_t>(loci) + 31) / 32;
  alleleSlots_.assign((static_cast<size_t>(n_) + 1) * width, 0);
  for (int32_t i = 1; i <= n_; ++i) {
    const IntegerArray& g = genotypes_.genotypes[static_cast<size_t>(i)];
    int32_t* slots = alleleSlots_.data() + static_cast<size_t>(i) * width;
    for (int32_t l = 0; l < loci; ++l) {
      const int32_t base = alleleStart_[static_cast<size_t>(l) + 1];
      slots[2 * l] = base + std::min(g[static_cast<size_t>(2 * l + 1)], g[static_cast<size_t>(2 * l + 2)]);
      slots[2 * l + 1] = base + std::max(g[static_cast<size_t>(2 * l + 1)], g[static_cast<size_t>(2 * l + 2)]);
    }
  }
  // Up to 32 loci the mask sits in the entry's record, else in a table.
  const bool inRecord = words == 1;
  size_t singles = 0;
  for (int32_t i = 1; i <= n_ && !inRecord; ++i) {
    const LikList& list = lists_[static_cast<size_t>(i)];
    for (int32_t c = 1; c <= Count(list.pairs); ++c) {
      const EntryParents e = ParentsOf(list, c);
      singles += e.lo == 0 && e.hi > 0;
    }
  }
  singleMasks_.assign(singles * words, 0);
  size_t next = 0;
  for (int32_t i = 1; i <= n_; ++i) {
    const LikList& list = lists_[static_cast<size_t>(i)];
    const int32_t* child = alleleSlots_.data() + static_cast<size_t>(i) * width;
    const int32_t m = Count(list.pairs);
    for (int32_t c = 1; c <= m; ++c) {
      if (c + kRowsAhead <= m) {  // parents come in no order: fetch their rows ahead
        const ParentPair& ahead = list.pairs[static_cast<size_t>(c + kRowsAhead)];
        const int32_t* row = alleleSlots_.data() + static_cast<size_t>(std::max(ahead.parent1, ahead.parent2)) * width;
        __builtin_prefetch(row);
        __builtin_prefetch(row + width - 1);
      }
      const EntryParents e = ParentsOf(list, c);
      if (e.lo != 0 || e.hi == 0) continue;
      EntryFacts& facts = entries_[static_cast<size_t>(EntryIndex(i, c))];
      uint32_t* mask = &facts.coded;
      if (!inRecord) {
        facts.coded = static_cast<uint32_t>(next);
        mask = singleMasks_.data() + next;
        next += words;
      }
      // Slots of one locus share their base, so slots compare as alleles do.
      const int32_t* parent = alleleSlots_.data() + static_cast<size_t>(e.hi) * width;
      for (int32_t first = 0; first < loci; first += 32) {
        uint32_t bits = 0;
        for (int32_t l = first; l < std::min(loci, first + 32); ++l) {
          const int32_t smaller = child[2 * l];
          bits |= static_cast<uint32_t>((smaller == parent[2 * l]) | (smaller == parent[2 * l + 1])) << (l - first);
        }
        mask[first >> 5] = bits;
      }
    }
  }
}

// ---- CodeLengthState: moves -------------------------------------------------

CodeLengthState::EntryCode CodeLengthState::CodeOf(int32_t i, int32_t entry) const {
  EntryCode code;
  if (entry < 0 || !useMDL_) return code;
  const EntryFacts& facts = entries_[static_cast<size_t>(entry)];
  if (facts.link > links_.singleLinks) return code;
  code.pairs = alleleSlots_.data() + static_cast<size_t>(i) * 2 * static_cast<size_t>(genotypes_.loci);
  if (facts.link == 0) {
    code.perLocus = 2;
  } else {
    code.mask = singleMasks_.empty() ? &facts.coded : singleMasks_.data() + facts.coded;
    code.perLocus = 1;
  }
  return code;
}

void CodeLengthState::AddLink(BlockScratch& v, int32_t entry, double& block) const {
  const int32_t link = entries_[static_cast<size_t>(entry)].link;
  if (link == 0) return;
  const bool single = link <= links_.singleLinks;
  const CodeLengthLookups& t = lookups_;
  const double n = n_;
  const int32_t s = v.Offspring(link);
  if (s == 0) {
    v.linkCount += 1;
    block += Lookup(t.log2Count, v.linkCount, Log2Count);
    int32_t& kind = v.kinds[single ? 1 : 2];
    block += Grow(t, single, n, kind);
    kind += 1;
    const int32_t ones = v.Size(1);
    block += Grow(t, true, n, ones);
    v.SetSize(1, ones + 1);
    v.SetOffspring(link, 1);
    return;
  }
  const int32_t m = v.Size(s);
  const int32_t m1 = v.Size(s + 1);
  block += joinTerms_.Get(s, m, m1, [&] { return JoinTerm(n, s, m, m1, inverseBinomials_[static_cast<size_t>(s)]); });
  v.SetSize(s, m - 1);
  v.SetSize(s + 1, m1 + 1);
  v.SetOffspring(link, s + 1);
}

void CodeLengthState::RemoveLink(BlockScratch& v, int32_t entry, double& block) const {
  const int32_t link = entries_[static_cast<size_t>(entry)].link;
  if (link == 0) return;
  const bool single = link <= links_.singleLinks;
  const CodeLengthLookups& t = lookups_;
  const double n = n_;
  const int32_t s = v.Offspring(link);
  if (s == 1) {
    block -= Lookup(t.log2Count, v.linkCount, Log2Count);
    v.linkCount -= 1;
    int32_t& kind = v.kinds[single ? 1 : 2];
    block += Shrink(t, single, n, kind);
    kind -= 1;
    const int32_t ones = v.Size(1);
    block += Shrink(t, true, n, ones);
    v.SetSize(1, ones - 1);
    v.SetOffspring(link, 0);
    return;
  }
  const int32_t m = v.Size(s);
  const int32_t m1 = v.Size(s - 1);
  block += leaveTerms_.Get(s, m, m1, [&] { return LeaveTerm(n, s, m, m1, inverseBinomials_[static_cast<size_t>(s)]); });
  v.SetSize(s, m - 1);
  v.SetSize(s - 1, m1 + 1);
  v.SetOffspring(link, s - 1);
}

void CodeLengthState::Score(int32_t i, int32_t from, int32_t to, PendingMove& move) const {
  move.individual = i;
  move.from = from;
  move.to = to;
  move.after = {state_.alleleCodeLength, state_.transmissionCodeLength, state_.blockCodeLength};
  if (useMDL_) {
    const EntryCode removed = CodeOf(i, from), added = CodeOf(i, to);
    const int32_t loci = genotypes_.loci;
    if (move.alleleTerms.size() < 8 * static_cast<size_t>(loci)) move.alleleTerms.resize(8 * static_cast<size_t>(loci));
    double* terms = move.alleleTerms.data();
    const double* undo = undoPending_ ? undoTerms_.data() + 4 * static_cast<size_t>(loci) : nullptr;
    const int32_t undoCount = undoPending_ ? undoCount_ : 0;
    undoPending_ = false;
    move.after.allele = AlleleTermsOfMove(removed, added, state_.codedAlleleCount, alleleCounts_.data(), lookups_, loci,
                                          terms, state_.alleleCodeLength, undo, undoCount, state_.alleleCodeLength);
    double transmission = state_.transmissionCodeLength;
    if (from >= 0 && entries_[static_cast<size_t>(from)].link != 0)
      transmission -= entries_[static_cast<size_t>(from)].codeLength;
    if (to >= 0 && entries_[static_cast<size_t>(to)].link != 0)
      transmission += entries_[static_cast<size_t>(to)].codeLength;
    move.after.transmission = transmission;
  }
  if (useBlock_) {
    move.block.Start(state_, links_);
    double block = state_.blockCodeLength;
    if (from >= 0) RemoveLink(move.block, from, block);
    if (to >= 0) AddLink(move.block, to, block);
    move.after.block = block;
  }
}

void CodeLengthState::ScoreMove(int32_t i, int32_t from, int32_t to, PendingMove& move) const {
  Score(i, EntryIndex(i, from), EntryIndex(i, to), move);
}

void CodeLengthState::AcceptMove(const PendingMove& move) {
  if (useMDL_) {
    const EntryCode removed = CodeOf(move.individual, move.from), added = CodeOf(move.individual, move.to);
    CountAlleles<-1>(removed, alleleCounts_.data(), genotypes_.loci);
    CountAlleles<+1>(added, alleleCounts_.data(), genotypes_.loci);
    state_.codedAlleleCount += added.perLocus - removed.perLocus;
    state_.alleleCodeLength = move.after.allele;
    state_.transmissionCodeLength = move.after.transmission;
  }
  if (useBlock_) {
    move.block.Commit(state_, links_);
    state_.blockCodeLength = move.after.block;
  }
}

// The allele length of the undo is added up by the next scoring, beside the
// terms of its move, or by the next read of the lengths (Settle): the move's
// terms wait in undoTerms_ until then.
void CodeLengthState::RejectMove(PendingMove& move) {
  if (useMDL_) {
    Settle();
    const EntryCode removed = CodeOf(move.individual, move.from), added = CodeOf(move.individual, move.to);
    std::swap(move.alleleTerms, undoTerms_);
    state_.alleleCodeLength = move.after.allele;
    undoCount_ = (removed.perLocus + added.perLocus) * genotypes_.loci;
    undoPending_ = true;
    double transmission = move.after.transmission;
    if (move.to >= 0 && entries_[static_cast<size_t>(move.to)].link != 0)
      transmission -= entries_[static_cast<size_t>(move.to)].codeLength;
    if (move.from >= 0 && entries_[static_cast<size_t>(move.from)].link != 0)
      transmission += entries_[static_cast<size_t>(move.from)].codeLength;
    state_.transmissionCodeLength = transmission;
  }
  if (useBlock_) {
    double block = move.after.block;
    if (move.to >= 0) RemoveLink(move.block, move.to, block);
    if (move.from >= 0) AddLink(move.block, move.from, block);
    state_.blockCodeLength = block;
  }
}

void CodeLengthState::AddAssignment(int32_t i, int32_t c) {
  Score(i, -1, EntryIndex(i, c), single_);
  AcceptMove(single_);
}

void CodeLengthState::RemoveAssignment(int32_t i, int32_t c) {
  Score(i, EntryIndex(i, c), -1, single_);
  AcceptMove(single_);
}

// ---- CodeLengthState: reading -----------------------------------------------

void CodeLengthState::PrefetchMove(int32_t i, int32_t from, int32_t to) const {
  if (useMDL_) {
    const int32_t* pairs = alleleSlots_.data() + static_cast<size_t>(i) * 2 * static_cast<size_t>(genotypes_.loci);
    __builtin_prefetch(pairs);
    __builtin_prefetch(pairs + 2 * genotypes_.loci - 1);
  }
  for (const EntryFacts* facts : {entries_.data() + from, entries_.data() + to}) {
    if (!singleMasks_.empty() && facts->link != 0 && facts->link <= links_.singleLinks) {
      __builtin_prefetch(singleMasks_.data() + facts->coded);
    }
    if (useBlock_ && facts->link != 0) __builtin_prefetch(links_.offspringCounts.data() + facts->link);
  }
}

bool CodeLengthState::WorthPrefetching() const {
  constexpr size_t kNearCache = size_t{1} << 20;
  return entries_.size() * sizeof(EntryFacts) + singleMasks_.size() * sizeof(uint32_t) > kNearCache;
}

void CodeLengthState::DropLookups() {
  CodeLengthLookups kept;
  kept.addGain = std::move(lookups_.addGain);
  kept.removeGain = std::move(lookups_.removeGain);
  lookups_ = std::move(kept);
}

void CodeLengthState::Settle() const {
  if (!undoPending_) return;
  const double* undo = undoTerms_.data() + 4 * static_cast<size_t>(genotypes_.loci);
  double length = state_.alleleCodeLength;
  for (int32_t k = 0; k < undoCount_; ++k) length += undo[k];
  state_.alleleCodeLength = length;
  undoPending_ = false;
}

CodeLengths CodeLengthState::Current() const {
  Settle();
  return {state_.alleleCodeLength, state_.transmissionCodeLength, state_.blockCodeLength};
}

int32_t CodeLengthState::AlleleCount(int32_t l, int32_t a) const {
  return alleleCounts_[static_cast<size_t>(alleleStart_[static_cast<size_t>(l)] + a)];
}

int32_t CodeLengthState::FindParentLink(int32_t x, int32_t y) const {
  const EntryParents wanted{std::min(x, y), std::max(x, y)};
  for (int32_t i = 1; i <= n_; ++i) {
    const LikList& list = lists_[static_cast<size_t>(i)];
    for (int32_t c = 1; c <= Count(list.pairs); ++c) {
      const EntryParents e = ParentsOf(list, c);
      if (e.lo != wanted.lo || e.hi != wanted.hi || e.hi == 0) continue;
      const int32_t link = entries_[static_cast<size_t>(EntryIndex(i, c))].link;
      return links_.offspringCounts[static_cast<size_t>(link)] > 0 ? link : 0;
    }
  }
  return 0;
}

int32_t CodeLengthState::LinkOffspring(int32_t x, int32_t y) const {
  const int32_t link = FindParentLink(x, y);
  return link == 0 ? 0 : links_.offspringCounts[static_cast<size_t>(link)];
}

}  // namespace tav
