// Code lengths of a whole pedigree, kept incrementally: the MDL data code
// length (adaptive allele code plus the entries' transmission code lengths) and
// the Block Code prior. All lengths are in bits. Each individual contributes
// its current candidate entry. CodeLengthState puts an entry into the state
// (AddAssignment), takes it out again (RemoveAssignment), and scores a move of
// one individual from one entry to another without changing anything
// (ScoreMove), so that a chain writes the state only for the moves it takes.
// Every update adds the exact change of the closed forms below; nothing is
// recomputed from scratch.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/arrays.h"
#include "core/records.h"

namespace tav {

// alleleCodeLength = sum over loci of N log2 N - sum over a of c(l,a) log2 c(l,a)
//   (N = codedAlleleCount, c = the allele counts, 0 log2 0 = 0);
// blockCodeLength = log2 K! + log2 C(n, L1) + log2 C(n(n-1)/2, L2)
//   + sum over s = 1..n of log2 C(C(n, s), m_s)
//   (K = linkCount, L1/L2 = linkKindCounts[1]/[2], m_s = blockSizeCounts[s]).
struct EntropyStateObj {
  double alleleCodeLength = 0;
  int32_t codedAlleleCount = 0;       // per locus: 2 per founder entry, 1 per single-parent entry
  double transmissionCodeLength = 0;  // codeLength of every entry with a known parent
  IntegerArray blockSizeCounts;       // 0..n: links that have exactly s offspring
  IntegerArray linkKindCounts;        // 0..2: links with one (1) or two (2) known parents
  int32_t linkCount = 0;              // parent links in use
  double blockCodeLength = 0;
};

// The three lengths a state or a scored move holds, in bits.
struct CodeLengths {
  double allele = 0;
  double transmission = 0;
  double block = 0;
};

// The parent links the candidate lists can use, numbered once per run: a link
// is the set of an entry's known parents ((0, p) and (p, 0) are one link,
// (u, v) and (v, u) another). The single-parent links come first.
struct ParentTableObj {
  IntegerArray offspringCounts;  // per link 1..links: individuals now using it, 0 = not in use
  int32_t singleLinks = 0;       // links 1..singleLinks have one known parent
};

// What the updates read of one candidate entry, in one record, so that an
// entry costs one memory read.
struct EntryFacts {
  double codeLength = 0;  // the entry's codeLength column
  int32_t link = 0;       // its parent link, 0 for the founder entry
  uint32_t coded = 0;     // single-parent entry (MDL): its mask of coded alleles, or
                          // past 32 loci where the mask starts in the mask table
};

// Cells of an integer table as a move changes them, read through the
// changes; the table itself is only read. Room for kRoom changed cells: the
// four steps of a move and its undo change at most four block sizes and two
// links, since the undo touches the cells of the move.
class CellOverlay {
 public:
  static constexpr int kRoom = 8;
  void Clear() { count_ = 0; }
  int32_t Read(const IntegerArray& table, int32_t at) const {
    for (int k = 0; k < count_; ++k) {
      if (at_[k] == at) return value_[k];
    }
    return table[static_cast<size_t>(at)];
  }
  void Write(int32_t at, int32_t v) {
    for (int k = 0; k < count_; ++k) {
      if (at_[k] == at) {
        value_[k] = v;
        return;
      }
    }
    assert(count_ < kRoom);
    at_[count_] = at;
    value_[count_++] = v;
  }
  void CommitTo(IntegerArray& table) const {
    for (int k = 0; k < count_; ++k) table[static_cast<size_t>(at_[k])] = value_[k];
  }

 private:
  int32_t at_[kRoom] = {}, value_[kRoom] = {};
  int count_ = 0;
};

// The block-code integers as a move changes them, read through the changes
// of its earlier steps; the state itself is only read.
class BlockScratch {
 public:
  void Start(const EntropyStateObj& state, const ParentTableObj& links);
  int32_t Size(int32_t s) const { return sizes_.Read(state_->blockSizeCounts, s); }
  void SetSize(int32_t s, int32_t v) { sizes_.Write(s, v); }
  int32_t Offspring(int32_t link) const { return offspring_.Read(links_->offspringCounts, link); }
  void SetOffspring(int32_t link, int32_t v) { offspring_.Write(link, v); }
  // Writes every changed integer into the state.
  void Commit(EntropyStateObj& state, ParentTableObj& links) const;
  int32_t linkCount = 0;
  int32_t kinds[3] = {0, 0, 0};  // linkKindCounts

 private:
  const EntropyStateObj* state_ = nullptr;
  const ParentTableObj* links_ = nullptr;
  CellOverlay sizes_, offspring_;
};

// A move of one individual between two of its entries, scored from the state.
struct PendingMove {
  int32_t individual = 0;
  int32_t from = 0;       // entry index of the entry taken out, -1 none
  int32_t to = 0;         // entry index of the entry put in, -1 none
  CodeLengths after;      // the lengths once `from` is removed and `to` added
  BlockScratch block;     // the block-code integers after the move
  RealArray alleleTerms;  // the allele-code terms of the move and of its undo (sized once; a dropped
                          // move leaves its buffer with the state and takes the state's spare one)
};

// Terms of the updates tabulated for one n, each entry computed by the same
// expression as the direct evaluation, so a lookup gives the same bits. An
// argument past the end of a block table is evaluated directly; empty block
// tables are valid. Link and block counts never exceed n (each link has an
// offspring). The gain tables are read without a check: an allele count and
// a coded-allele total are at most 2n (two alleles a locus per individual),
// and a move reads them and the totals one below and one above.
struct CodeLengthLookups {
  RealArray addGain;       // AddCodeLengthGain(a) at a + 1, a = -1..2n+2
  RealArray removeGain;    // RemoveCodeLengthGain(a) at a + 1, a = -1..2n+2
  RealArray log2Count;     // log2 K, K = 0..n
  RealArray singleGrow;    // log2((n - v) / (v + 1)), v = 0..n
  RealArray pairGrow;      // log2((n(n-1)/2 - v) / (v + 1)), v = 0..n
  RealArray singleShrink;  // log2(v / (n - v + 1)), v = 0..n
  RealArray pairShrink;    // log2(v / (n(n-1)/2 - v + 1)), v = 0..n
};

// The terms of an individual joining or leaving a link of s offspring, which
// depend on s and two block counts only, kept once evaluated: a hit returns
// the bits the evaluation gave. One slot per hash of the three integers.
class BlockTermCache {
 public:
  template <class Evaluate>
  double Get(int32_t s, int32_t m, int32_t m1, Evaluate evaluate) {
    const uint32_t h = (static_cast<uint32_t>(s) * 0x9E3779B1u) ^ (static_cast<uint32_t>(m) * 0x85EBCA77u) ^
                       (static_cast<uint32_t>(m1) * 0xC2B2AE3Du);
    Slot& slot = slots_[h >> (32 - kBits)];
    if (slot.s != s || slot.m != m || slot.m1 != m1) slot = {s, m, m1, evaluate()};
    return slot.value;
  }

 private:
  static constexpr int kBits = 10;
  struct Slot {
    int32_t s = -1, m = 0, m1 = 0;
    double value = 0;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(size_t{1} << kBits);
};

// (a+1) log2(a+1) - a log2 a, 0 for a = 0: the change of x log2 x from a to a+1.
double AddCodeLengthGain(int32_t a);
// (a-1) log2(a-1) - a log2 a, 0 for a = 1: the change of x log2 x from a to a-1.
double RemoveCodeLengthGain(int32_t a);
// R[0] = 1, R[s] = s R[s-1] / (n - s + 1): R[s] = 1 / C(n, s), s = 0..n.
RealArray BuildInverseBinomials(int32_t n);

// The code-length state of one run over the candidate lists: the lengths and
// counts of EntropyStateObj, the allele counts and the parent links in use.
// useMDL selects the MDL lengths, useBlock the Block Code prior; a length not
// selected stays 0. The lists and genotypes must outlive the state. One
// thread at a time: a read may first add up what a dropped move left.
class CodeLengthState {
 public:
  // An empty state (no entry added). genotypes are the recoded allele
  // indices; the allele counts have indices 0..A_l per locus 1..loci, A_l =
  // Count(frequencies[l]) (0 for a locus the frequencies do not reach: its
  // recoded alleles are all missing).
  CodeLengthState(const LikListList& lists, const dna_type& genotypes, const frequency_list& frequencies, bool useMDL,
                  bool useBlock);

  // Adds entry c of individual i; i must have no entry in the state.
  void AddAssignment(int32_t i, int32_t c);
  // Takes entry c of individual i out; c must be the entry last added for i.
  void RemoveAssignment(int32_t i, int32_t c);

  // Scores moving individual i from its entry `from` (the one in the state)
  // to entry `to` into move: the lengths a removal of `from` and then an
  // addition of `to` give, term by term in that order. Changes nothing.
  void ScoreMove(int32_t i, int32_t from, int32_t to, PendingMove& move) const;
  // Makes a scored move: the state becomes move.after and its counts.
  void AcceptMove(const PendingMove& move);
  // Drops a scored move. The counts stay as they are; the lengths become what
  // undoing the move by a removal of `to` and an addition of `from` gives, so
  // they carry the rounding of that undo (equal to the former lengths up to
  // rounding).
  void RejectMove(PendingMove& move);

  // Asks the memory system for what scoring a move of individual i between
  // the entries of indices `from` and `to` (EntryIndex) reads: first the two
  // entry records, then (once they have arrived) the alleles they code and
  // their link counts. No effect on any result.
  void PrefetchEntries(int32_t from, int32_t to) const {
    __builtin_prefetch(entries_.data() + from);
    __builtin_prefetch(entries_.data() + to);
  }
  void PrefetchMove(int32_t i, int32_t from, int32_t to) const;
  // Whether the records are too large to stay in the nearer caches.
  bool WorthPrefetching() const;

  const EntropyStateObj& Lengths() const {
    Settle();
    return state_;
  }
  CodeLengths Current() const;
  // How often allele index a occurs among the coded alleles at locus l.
  int32_t AlleleCount(int32_t l, int32_t a) const;
  // The number of the link {x, y} when individuals use it, 0 otherwise (a
  // scan of the lists, for checks; moves never look links up).
  int32_t FindParentLink(int32_t x, int32_t y) const;
  // Individuals using the link {x, y}.
  int32_t LinkOffspring(int32_t x, int32_t y) const;
  // The flat index of entry c of individual i.
  int32_t EntryIndex(int32_t i, int32_t c) const { return entryStart_[static_cast<size_t>(i)] + c; }
  // Replaces the block tables by direct evaluation of every term (for tests:
  // the same bits either way). The gain tables stay: they are filled by the
  // direct evaluation itself.
  void DropLookups();

  struct EntryCode;  // the alleles one entry codes (code_lengths.cpp)

 private:
  void ListCodedAlleles();
  // Adds the terms of a dropped move's undo to the allele length if they wait.
  void Settle() const;
  EntryCode CodeOf(int32_t i, int32_t entry) const;
  void Score(int32_t i, int32_t from, int32_t to, PendingMove& move) const;
  void AddLink(BlockScratch& v, int32_t entry, double& block) const;
  void RemoveLink(BlockScratch& v, int32_t entry, double& block) const;

  const LikListList& lists_;
  const dna_type& genotypes_;
  int32_t n_ = 0;
  bool useMDL_ = false;
  bool useBlock_ = false;
  // After a dropped move the allele length lags behind until the undo's
  // terms (undoCount_ of them at 4 * loci in undoTerms_) are added, one by one
  // as the plain updates add them: the next scoring does that beside its own
  // terms, and every read of the lengths settles them first.
  mutable EntropyStateObj state_;
  mutable bool undoPending_ = false;
  RealArray undoTerms_;
  int32_t undoCount_ = 0;
  ParentTableObj links_;
  IntegerArray entryStart_;          // per individual: flat index of its entry 0
  std::vector<EntryFacts> entries_;  // by entry index
  IntegerArray alleleSlots_;         // per individual, 2 per locus: its alleles' slots, smaller first
  std::vector<uint32_t>
      singleMasks_;           // past 32 loci, per single-parent entry: a bit per locus, set = larger allele coded
  IntegerArray alleleStart_;  // per locus 1..L: index of allele 0 in alleleCounts_
  IntegerArray alleleCounts_;
  RealArray inverseBinomials_;
  CodeLengthLookups lookups_;
  // Scoring stays free of visible changes; the caches only remember terms.
  mutable BlockTermCache joinTerms_, leaveTerms_;
  PendingMove single_;  // the move of AddAssignment and RemoveAssignment
};

}  // namespace tav
