// Internal to candidates/: the candidate computation of a job whose loci all
// have two alleles, on bit planes. Every individual's genotypes are held
// sample-major, two planes of one bit per locus (the low and the high bit of
// its GenotypeCode), so that 64 loci of an offspring and a candidate meet in
// one word: a single parent is screened by counting opposing homozygotes, a
// pair by counting the Mendelian-incompatible trios. Every locus' outcome
// (fit, error, missing; counts, probability, code-length terms) comes from
// small tables of the genotype codes built by the very scoring of allele rows
// (locus_score.h), so acceptance is decided exactly and the scores are the
// same doubles, added in the same order, as ScoreCandidate gives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "candidates/candidates.h"
#include "candidates/locus_score.h"
#include "core/packed_genotypes.h"

namespace tav {

class SnpPanel {
 public:
  // packed holds in.recoded's genotypes (the alleles passed
  // CheckAlleleFrequencies); the planes are built on up to `threads` threads.
  SnpPanel(const ScoringInputs& in, const PackedGenotypes& packed, int threads);

  // An offspring's homozygote and heterozygote planes over the loci the
  // bit-parallel counts cover; filled by Prepare, reused between offspring.
  struct Offspring {
    int individual = 0;
    std::vector<uint64_t> planes;  // per block: hom1, het, hom2
  };
  void Prepare(int i, Offspring& o) const;

  // Whether ScoreCandidate would accept u as a single parent, or the pair
  // (u, v), of the prepared offspring.
  bool SingleAccepted(const Offspring& o, int u) const;
  bool PairAccepted(const Offspring& o, int u, int v) const;
  // ScoreCandidate(in, i, u, v), column for column.
  CandidateScore Score(int i, int u, int v) const;

  // Loci whose tables differ from the two-allele rule the planes count
  // (a frequency of 0, a probability that underflows): counted one by one
  // from the tables.
  int IrregularLoci() const { return static_cast<int>(irregular_.size()); }
  int64_t Bytes() const;

 private:
  // One locus outcome for one combination of genotype codes.
  struct Term {
    locus::Outcome outcome = locus::Outcome::Fit;
    uint8_t miscalls = 0, dropouts = 0;
    uint8_t missingParents = 0;  // a parent-missing locus scored as a fit or an error (Marginal, Error)
    bool zero = false;           // an error of probability 0 (a founder: G = 0)
    uint8_t codes = 0;           // terms of code length, added in order
    double value = 0;            // log2 G of a fit, log2 R of an error
    double code[4] = {0, 0, 0, 0};
  };
  // Founder and single terms of every locus: the probabilities per locus,
  // the rest (outcome, counts, code length) from the few distinct rows, so
  // that a locus costs 8 bytes a combination.
  struct LocusTable {
    size_t width = 0;             // combinations per locus
    std::vector<double> value;    // [locus - 1][combination]
    std::vector<uint32_t> rowOf;  // [locus - 1]
    std::vector<Term> rows;       // [row][combination], value 0
    void Add(const std::vector<Term>& terms, std::vector<std::vector<uint64_t>>& keys);
    const Term& Shape(size_t at, size_t c) const { return rows[rowOf[at] * width + c]; }
    double Value(size_t at, size_t c) const { return value[at * width + c]; }
    Term Full(size_t at, size_t c) const {
      Term t = Shape(at, c);
      t.value = Value(at, c);
      return t;
    }
  };
  Term MakeTerm(locus::EntryKind kind, int l, int o, int a, int b) const;
  bool SingleRegular(int l) const;
  bool PairRegular(int K) const;
  Term TermOf(locus::EntryKind kind, int l, int o, int a, int b) const;
  // Under the marginal rule a pair with an untyped parent scores from the
  // locus' frequencies: its term is made per locus, not read from the table
  // of its K.
  bool PairByLocus(int o, int a, int b) const {
    return marginal_ && o != kMissingGenotype && (a == kMissingGenotype || b == kMissingGenotype);
  }
  template <locus::EntryKind kind>
  CandidateScore ScoreAs(int i, int u, int v) const;
  uint8_t Code(int i, int l) const {
    const size_t w = static_cast<size_t>(l - 1) >> 6, bit = static_cast<size_t>(l - 1) & 63;
    const uint64_t* p = Planes(i) + 2 * w;
    return static_cast<uint8_t>(((p[0] >> bit) & 1) | (((p[1] >> bit) & 1) << 1));
  }
  const uint64_t* Planes(int i) const { return planes_.data() + static_cast<size_t>(i) * 2 * blocks_; }
  void Transpose(const PackedGenotypes& packed, int threads);

  const ScoringInputs& in_;
  bool marginal_ = false;          // the marginal rule with the missing code
  ErrorSettings screenTolerance_;  // the maxima, 0 for an error kind of rate 0
  int loci_ = 0;
  size_t blocks_ = 0;              // 64 loci each
  std::vector<uint64_t> planes_;   // [individual 0..n][block][low, high]
  std::vector<uint64_t> regular_;  // per block: the loci the planes count
  std::vector<int32_t> irregular_;
  LocusTable founder_;                   // combination o
  LocusTable single_;                    // combination o * 4 + u
  std::vector<std::vector<Term>> pair_;  // [K][o][a][b]: a pair's terms depend on K only
  std::vector<int32_t> alleleCount_;     // K per locus - 1
  std::vector<const Term*> pairOf_;      // per locus - 1: its pair table
};

}  // namespace tav
