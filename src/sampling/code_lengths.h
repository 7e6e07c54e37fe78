// Code lengths of a whole pedigree, kept incrementally: the MDL data code
// length (adaptive allele code plus the entries' transmission code lengths) and
// the Block Code prior. All lengths are in bits. Each individual contributes
// its current candidate entry; AddAssignment puts an entry into the state and
// RemoveAssignment takes it out again, each adding the exact change of the
// closed forms below, so nothing is ever recomputed from scratch.
#pragma once

#include "core/arrays.h"
#include "core/records.h"

namespace tav {

// One row of the parent table: the links filed under one smaller parent value,
// in the order they were created (removed links closed up). Parallel columns 1..High.
struct ParentRow {
  IntegerArray partners;         // the larger parent value of each link
  IntegerArray offspringCounts;  // individuals currently using the link
};
// Rows 0..n, row lo = the links whose smaller parent is lo (0 = one known parent).
using ParentTableObj = std::vector<ParentRow>;
// Per locus 1..L, how often each allele index 0..A_l occurs among the coded
// alleles (index 0 counts missing alleles).
using AlleleTableObj = std::vector<IntegerArray>;
// Per locus, counts indexed by two allele indices. Declared with the others;
// no energy needs genotype counts, so nothing here builds or reads one.
using GenotypeTableObj = std::vector<IntegerMatrix>;

// Terms of the updates tabulated for one n, each entry computed by the same
// expression as the direct evaluation, so a lookup gives the same bits. An
// argument past a table's end is evaluated directly; empty tables are valid.
// Link and block counts never exceed n (each link has an offspring).
struct CodeLengthLookups {
  RealArray xLog2X;       // x log2 x, x = 0..2n+1 (allele counts and their totals)
  RealArray log2Count;    // log2 K, K = 0..n
  RealArray singleGrow;   // log2((n - v) / (v + 1)), v = 0..n
  RealArray pairGrow;     // log2((n(n-1)/2 - v) / (v + 1)), v = 0..n
  RealArray singleShrink; // log2(v / (n - v + 1)), v = 0..n
  RealArray pairShrink;   // log2(v / (n(n-1)/2 - v + 1)), v = 0..n
};

// alleleCodeLength = sum over loci of N log2 N - sum over a of c(l,a) log2 c(l,a)
//   (N = codedAlleleCount, c = the allele table, 0 log2 0 = 0);
// blockCodeLength = log2 K! + log2 C(n, L1) + log2 C(n(n-1)/2, L2)
//   + sum over s = 1..n of log2 C(C(n, s), m_s)
//   (K = linkCount, L1/L2 = linkKindCounts[1]/[2], m_s = blockSizeCounts[s]).
struct EntropyStateObj {
  double alleleCodeLength = 0;
  int32_t codedAlleleCount = 0;   // per locus: 2 per founder entry, 1 per single-parent entry
  double transmissionCodeLength = 0;  // codeLength of every entry with a known parent
  IntegerArray blockSizeCounts;   // 0..n: links that have exactly s offspring
  IntegerArray linkKindCounts;    // 0..2: links with one (1) or two (2) known parents
  int32_t linkCount = 0;          // parent links in use
  double blockCodeLength = 0;
  CodeLengthLookups lookups;  // not part of the code lengths
};

// (a+1) log2(a+1) - a log2 a, 0 for a = 0: the change of x log2 x from a to a+1.
double AddCodeLengthGain(int32_t a);
// (a-1) log2(a-1) - a log2 a, 0 for a = 1: the change of x log2 x from a to a-1.
double RemoveCodeLengthGain(int32_t a);

// A zeroed state for n individuals, with its lookups for every count a run
// over n individuals can reach.
EntropyStateObj NewEntropyState(int32_t n);
// Rows 0..n, all empty, each with room for every link the lists can create in
// it, so that adding links never reallocates.
ParentTableObj NewParentTable(const LikListList& lists);
// Per locus 1..loci (the genotype table's), a zero count for each allele index
// 0..A_l, A_l = Count(frequencies[l]); a locus the frequencies do not reach has
// A_l = 0 (its recoded alleles are all missing).
AlleleTableObj NewAlleleTable(const frequency_list& frequencies, int32_t loci);
// R[0] = 1, R[s] = s R[s-1] / (n - s + 1): R[s] = 1 / C(n, s), s = 0..n.
RealArray BuildInverseBinomials(int32_t n);

// The position of the link {x, y} in row min(x, y) of the table (the first
// partner equal to max(x, y)), 0 when the link is not in use.
int32_t FindParentLink(int32_t x, int32_t y, const ParentTableObj& parentTable);

// Adds entry c of individual i's list to the state: the MDL part when useMDL,
// the Block Code part when useBlock (neither: no change). genotypes are the
// recoded allele indices; inverseBinomials as built above for n = Count(lists).
void AddAssignment(int32_t i, int32_t c, EntropyStateObj& state, const LikListList& lists,
                   const dna_type& genotypes, AlleleTableObj& alleleCounts,
                   ParentTableObj& parentTable, const RealArray& inverseBinomials, bool useMDL,
                   bool useBlock);
// Takes entry c of individual i out of the state; c must be the entry last
// added for i. The exact inverse of AddAssignment.
void RemoveAssignment(int32_t i, int32_t c, EntropyStateObj& state, const LikListList& lists,
                      const dna_type& genotypes, AlleleTableObj& alleleCounts,
                      ParentTableObj& parentTable, const RealArray& inverseBinomials,
                      bool useMDL, bool useBlock);

}  // namespace tav
