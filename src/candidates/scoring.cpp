#include <algorithm>
#include <cmath>

#include "candidates/candidates.h"
#include "core/text.h"

namespace tav {

namespace {

enum class EntryKind { Founder, Single, Pair };
// How a locus enters the log-likelihood once the mean of the fitting loci is known.
enum class LocusKind : uint8_t { OffspringMissing, ParentMissing, Scored };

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

bool WithinTolerance(EntryKind kind, const CandidateScore& s, const ErrorSettings& e) {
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
double PairError(const Transmission& tu, const Transmission& tv, const IntegerArray& gu, const IntegerArray& gv,
                 int col, int E, int F, double log2L, double log2K, const ErrorSettings& e, CandidateScore& s) {
  const int a1 = gu[col], a2 = gu[col + 1], b1 = gv[col], b2 = gv[col + 1];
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

}  // namespace

void CheckAlleleFrequencies(const frequency_list& freq, const dna_type& recoded) {
  const int n = recoded.individuals, L = recoded.loci;
  if (Count(freq) < L)
    throw EInvalidInt("The allele frequencies describe " + IntToStr(Count(freq)) + " loci, the genetic data " +
                      IntToStr(L));
  for (int l = 1; l <= L; ++l) {
    const int K = Count(freq[l]);
    for (int k = 1; k <= n; ++k)
      for (int col = 2 * l - 1; col <= 2 * l; ++col) {
        const int x = recoded.genotypes[k][col];
        if (x > K)
          throw EInvalidInt("Allele index " + IntToStr(x) + " of individual " + IntToStr(k) + " at locus " +
                            IntToStr(l) + " has no frequency");
      }
  }
}

namespace {

// Scores the loci of offspring i against rows u and v, in locus order. With
// full off only the counts and the rejection are computed (no logarithms, no
// code length), which settles most candidates at a fraction of the cost.
// Returns false when the entry is rejected.
bool ScoreLoci(const ScoringInputs& in, int i, int u, int v, bool full, CandidateScore& s, double& fitSum,
               std::vector<double>& logR, std::vector<LocusKind>& locusKind) {
  const int L = in.recoded.loci;
  const EntryKind kind = u == 0 ? EntryKind::Founder : v == 0 ? EntryKind::Single : EntryKind::Pair;
  const IntegerArray& g = in.recoded.genotypes[i];
  const IntegerArray& gu = in.recoded.genotypes[u];  // row 0 (all zero) for an unknown parent
  const IntegerArray& gv = in.recoded.genotypes[v];
  const double log2L = full ? std::log2(static_cast<double>(L)) : 0;
  auto log2K = [&](int l) { return full ? std::log2(static_cast<double>(Count(in.freq[l]))) : 0; };
  for (int l = 1; l <= L; ++l) {
    const int col = 2 * l - 1;
    const int E = g[col], F = g[col + 1];
    if (in.useMissingAlleleCode && (E == 0 || F == 0)) {
      s.missingOffspringLoci += 1;
      if (full) locusKind[l] = LocusKind::OffspringMissing;
      continue;
    }
    if (in.useMissingAlleleCode && kind != EntryKind::Founder &&
        (gu[col] == 0 || gu[col + 1] == 0 || (kind == EntryKind::Pair && (gv[col] == 0 || gv[col + 1] == 0)))) {
      s.missingParentLoci += 1;
      if (full) locusKind[l] = LocusKind::ParentMissing;
      continue;
    }
    const Transmission unknown{0, 0, in.freq[l].data()};
    const Transmission tu = u > 0 ? Transmission{gu[col], gu[col + 1]} : unknown;
    const Transmission tv = v > 0 ? Transmission{gv[col], gv[col + 1]} : unknown;
    double G = tu[E] * tv[F] + tu[F] * tv[E];
    if (E == F) G = G / 2;
    if (G != 0) {
      if (!full) continue;
      const double lg = std::log2(G);
      fitSum += lg;
      logR[l] = lg;
      // One bit names which of a heterozygous parent's alleles was passed on;
      // the offspring's other allele is coded by the allele code of the chain.
      if (kind == EntryKind::Single && gu[col] != gu[col + 1]) s.codeLength += 1;
      if (kind == EntryKind::Pair) s.codeLength += -lg;
      continue;
    }
    double R = 0;
    if (kind == EntryKind::Founder) {
      if (s.zeroLocus == 0) s.zeroLocus = l;
    } else if (kind == EntryKind::Single) {
      // The parent explains nothing here: the locus and both alleles' values.
      s.miscalls += 1;
      s.codeLength += 2 * log2K(l);
      s.codeLength += log2L;
      R = std::max(unknown[E], unknown[F]) * in.errors.miscallRate;
    } else {
      R = PairError(tu, tv, gu, gv, col, E, F, log2L, log2K(l), in.errors, s);
    }
    if (kind != EntryKind::Founder && (R == 0 || !WithinTolerance(kind, s, in.errors))) return false;
    if (full) logR[l] = std::log2(R);
  }
  return true;
}

}  // namespace

CandidateScore ScoreCandidate(const ScoringInputs& in, int i, int u, int v, bool screen) {
  const int L = in.recoded.loci;
  thread_local std::vector<double> logR;
  thread_local std::vector<LocusKind> locusKind;
  double fitSum = 0;  // N: log2 G summed over the fitting loci
  if (u != 0 && screen) {
    CandidateScore counts;
    if (!ScoreLoci(in, i, u, v, false, counts, fitSum, logR, locusKind)) return counts;
  }
  logR.assign(static_cast<size_t>(L) + 1, 0.0);
  locusKind.assign(static_cast<size_t>(L) + 1, LocusKind::Scored);
  CandidateScore s;
  if (!ScoreLoci(in, i, u, v, true, s, fitSum, logR, locusKind)) return s;  // the screen's rejection, later
  s.accepted = true;
  const int scored = L - (s.missingParentLoci + s.missingOffspringLoci + s.dropouts + s.miscalls);
  const double mean = s.missingParentLoci > 0 && scored > 0 ? fitSum / scored : fitSum;
  double logLik = 0;
  for (int l = 1; l <= L; ++l) {
    if (locusKind[l] == LocusKind::ParentMissing) logLik += mean;
    else if (locusKind[l] == LocusKind::Scored) logLik += logR[l];
  }
  s.logLik = logLik;
  return s;
}

bool AgeCompatible(double offspringAge, double candidateAge, double ageDifferenceMin, double ageDifferenceMax) {
  if (offspringAge < 0 || candidateAge < 0) return true;
  const double difference = candidateAge - offspringAge;
  return ageDifferenceMin <= difference && difference <= ageDifferenceMax;
}

bool SexCompatible(int sexU, int sexV, bool useSex) { return !useSex || sexU != sexV || sexU == 0; }

}  // namespace tav
