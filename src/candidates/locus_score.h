// Internal to candidates/: the dropout and miscall model at one locus, shared
// by the scoring of allele rows and the per-locus tables of two-allele
// panels, so that both add the same terms in the same order. The score type
// S has the counters of CandidateScore and a codeLength that takes += of
// doubles (CandidateScore itself, or a recorder of the terms).
#pragma once

#include <algorithm>
#include <cmath>

#include "candidates/candidates.h"

namespace tav::locus {

enum class EntryKind { Founder, Single, Pair };
// How a locus enters the log-likelihood once the mean of the fitting loci is known.
// Marginal: a parent-missing locus scored with the untyped parents drawn from
// the population (marginalMissingParents), a fit coded by AddMarginalCode.
enum class Outcome : uint8_t { OffspringMissing, ParentMissing, Fit, Error, Marginal };

// What one parent slot transmits at one locus, computed from the genotype:
// t[a] is the chance that the slot passes on allele a. A known parent passes
// each of its alleles with 0.5 per copy, a missing allele (index < 1) 0.5 to
// every allele; an unknown parent passes allele a with its frequency. t[0] is
// 1.0. The sums are of halves, so every value is exact.
struct Transmission {
  int32_t first = 0, second = 0;       // a known parent's alleles
  const double* population = nullptr;  // set for an unknown parent: frequencies 1..K
  double operator[](int a) const {
    if (a == 0) return 1.0;
    if (population) return population[a];
    return Half(first, a) + Half(second, a);
  }
  static double Half(int32_t allele, int a) { return allele < 1 || allele == a ? 0.5 : 0.0; }
};

inline EntryKind KindOf(int u, int v) {
  return u == 0 ? EntryKind::Founder : v == 0 ? EntryKind::Single : EntryKind::Pair;
}

inline bool WithinTolerance(EntryKind kind, const CandidateScore& s, const ErrorSettings& e) {
  if (kind == EntryKind::Single) return s.miscalls <= e.maxMiscall && s.miscalls <= e.maxCombined;
  if (kind == EntryKind::Pair)
    return s.miscalls <= e.maxMiscall && s.dropouts <= e.maxDropout && s.miscalls + s.dropouts <= e.maxCombined;
  return true;
}

// The error model of a pair entry at an incompatible locus: counts the error,
// adds its code length and returns the locus probability R.
//
// The code length describes the offspring's genotype given its parents, in
// bits. A fitting locus costs -log2 G. An error is coded by its locus (log2 L
// bits among the L loci), the value of each miscalled allele (log2 K, uniform
// over the K alleles of the locus), and one bit for each choice the parents
// leave open:
// - dropout (E = F, E among the parents' alleles): of the two transmitted
//   alleles the one seen is E, a chance of sum / 2 with sum = T_u[E] + T_v[E];
//   it costs -log2(sum / 2) rounded up, at least one bit: 1, or 2 when only one
//   heterozygous parent carries E (sum = 1/2);
// - one allele present, the other missing from both parents (a miscall of the
//   missing one): naming the transmitted allele costs one bit for the parent
//   (none when both parents have the same genotype) and one for which of that
//   parent's alleles (none when it carries the allele twice, T = 1);
// - both alleles present but not from different parents: one bit for which
//   allele is miscalled, one for the parent of the other;
// - neither allele present: two miscalls, each with its locus and value.
template <class S>
double PairError(const Transmission& tu, const Transmission& tv, int a1, int a2, int b1, int b2, int E, int F,
                 double log2L, double log2K, const ErrorSettings& e, S& s) {
  const bool hasE = E == a1 || E == a2 || E == b1 || E == b2;
  const bool hasF = F == a1 || F == a2 || F == b1 || F == b2;
  const bool same = (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
  if (E == F && hasE) {
    s.dropouts += 1;
    const double sum = tu[E] + tv[E];
    s.codeLength += log2L;
    s.codeLength += 1;
    if (sum < 1) s.codeLength += 1;
    return sum * e.dropoutRate;
  }
  if (hasE != hasF) {  // one allele of a heterozygote is absent from both parents
    const int present = hasE ? E : F;
    s.miscalls += 1;
    const double most = std::max(tu[present], tv[present]);
    if (!same) s.codeLength += 1;
    if (most < 1) s.codeLength += 1;
    s.codeLength += log2L;
    s.codeLength += log2K;
    return most * e.miscallRate;
  }
  if (hasE && hasF) {
    s.miscalls += 1;
    s.codeLength += 2;
    s.codeLength += log2L;
    s.codeLength += log2K;
    return 0.5 * e.miscallRate;
  }
  s.miscalls += 2;
  s.codeLength += 2 * log2L;
  s.codeLength += 2 * log2K;
  return e.miscallRate * e.miscallRate;
}

// A locus at which a sampled parent has a missing allele, scored as its
// marginal likelihood: every untyped parent is replaced by an unknown one
// drawn from the population frequencies, so a single entry takes the founder
// value there and a pair with one untyped parent the single-parent value of
// the other (an incompatible other is a miscall under the single-parent error
// model). The locus then tells the candidates apart only by what is typed.
// Returns Marginal with value G (its code length by AddMarginalCode), or an
// Error with its R and code length.
template <class S>
Outcome MarginalLocus(const ScoringInputs& in, EntryKind kind, int l, int E, int F, int a1, int a2, int b1, int b2,
                      bool full, double log2L, S& s, double& value) {
  const Transmission unknown{0, 0, in.freq[l].data()};
  const bool uTyped = a1 != 0 && a2 != 0;
  const bool vTyped = kind == EntryKind::Pair && b1 != 0 && b2 != 0;
  const Transmission tu = uTyped ? Transmission{a1, a2} : unknown;
  const Transmission tv = vTyped ? Transmission{b1, b2} : unknown;
  double G = tu[E] * tv[F] + tu[F] * tv[E];
  if (E == F) G = G / 2;
  if (G == 0) {  // the typed parent of a pair carries neither allele
    const double log2K = full ? std::log2(static_cast<double>(Count(in.freq[l]))) : 0;
    s.miscalls += 1;
    s.codeLength += 2 * log2K;
    s.codeLength += log2L;
    value = std::max(unknown[E], unknown[F]) * in.errors.miscallRate;
    return Outcome::Error;
  }
  value = G;
  return Outcome::Marginal;
}

// The code length of a Marginal locus of logarithm lg, so that the locus
// costs what its probability says. A pair codes the offspring's genotype
// given its parents in -log2 G bits, here with the marginal G. A single
// entry's chain codes one allele by the adaptive allele code, the smaller
// one for a parent without alleles; the larger is the one the untyped parent
// passed on, drawn with its population frequency p, so it costs -log2 p:
// together about what the founder entry pays for the locus, and a candidate
// gains nothing by being untyped there. (A parent with one allele typed
// counts as untyped, as packed genotypes hold it.)
template <class S>
void AddMarginalCode(const ScoringInputs& in, EntryKind kind, int l, int E, int F, double lg, S& s) {
  if (kind == EntryKind::Pair) s.codeLength += -lg;
  else s.codeLength += -std::log2(in.freq[l][std::max(E, F)]);
}

// Scores locus l of an offspring (E, F) against parent slots (a1, a2) and
// (b1, b2) (all zero for an unknown parent). Returns how the locus enters;
// value is G for a fit and R for an error. The code length of an error is
// added here (with full off, log2L and log2 K are 0); that of a fit by
// AddFitCode once its logarithm is known.
template <class S>
Outcome ScoreLocus(const ScoringInputs& in, EntryKind kind, int l, int E, int F, int a1, int a2, int b1, int b2,
                   bool full, double log2L, S& s, double& value) {
  if (in.useMissingAlleleCode && (E == 0 || F == 0)) {
    s.missingOffspringLoci += 1;
    return Outcome::OffspringMissing;
  }
  if (in.useMissingAlleleCode && kind != EntryKind::Founder &&
      (a1 == 0 || a2 == 0 || (kind == EntryKind::Pair && (b1 == 0 || b2 == 0)))) {
    s.missingParentLoci += 1;
    if (!in.marginalMissingParents) return Outcome::ParentMissing;
    return MarginalLocus(in, kind, l, E, F, a1, a2, b1, b2, full, log2L, s, value);
  }
  const Transmission unknown{0, 0, in.freq[l].data()};
  const Transmission tu = kind != EntryKind::Founder ? Transmission{a1, a2} : unknown;
  const Transmission tv = kind == EntryKind::Pair ? Transmission{b1, b2} : unknown;
  double G = tu[E] * tv[F] + tu[F] * tv[E];
  if (E == F) G = G / 2;
  if (G != 0) {
    value = G;
    return Outcome::Fit;
  }
  const double log2K = full ? std::log2(static_cast<double>(Count(in.freq[l]))) : 0;
  double R = 0;
  if (kind == EntryKind::Founder) {
    if (s.zeroLocus == 0) s.zeroLocus = l;
  } else if (kind == EntryKind::Single) {
    // The parent explains nothing here: the locus and both alleles' values.
    s.miscalls += 1;
    s.codeLength += 2 * log2K;
    s.codeLength += log2L;
    R = std::max(unknown[E], unknown[F]) * in.errors.miscallRate;
  } else {
    R = PairError(tu, tv, a1, a2, b1, b2, E, F, log2L, log2K, in.errors, s);
  }
  value = R;
  return Outcome::Error;
}

// The code length of a fitting locus of logarithm lg.
template <class S>
void AddFitCode(EntryKind kind, int a1, int a2, double lg, S& s) {
  // One bit names which of a heterozygous parent's alleles was passed on;
  // the offspring's other allele is coded by the allele code of the chain.
  if (kind == EntryKind::Single && a1 != a2) s.codeLength += 1;
  if (kind == EntryKind::Pair) s.codeLength += -lg;
}

}  // namespace tav::locus
