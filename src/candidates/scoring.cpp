/*
 * Scores an offspring against up to two candidate parent rows and yields a log2-likelihood, error
 * counts and a code length. ScoreCandidate can run ScoreLoci first as a counting pass that may
 * reject the entry, then runs it with logarithms and sums the per-locus terms once the mean of the
 * fitting loci is known. Scoring uses allele indices directly on the frequency arrays, so the data
 * must pass CheckAlleleFrequencies first.
 */
#include <algorithm>
#include <cmath>

#include "candidates/candidates.h"
#include "candidates/locus_score.h"
#include "core/text.h"

namespace tav {

void CheckAlleleFrequencies(const frequency_list& freq, const dna_type& recoded) {
  const int n = recoded.individuals, L = recoded.loci;
  if (recoded.IsPacked() && (recoded.packed->Individuals() != n || recoded.packed->Loci() != L))
    throw EInvalidInt("The packed genotypes hold " + IntToStr(recoded.packed->Individuals()) + " individuals at " +
                      IntToStr(recoded.packed->Loci()) + " loci, the genetic data " + IntToStr(n) + " at " +
                      IntToStr(L));
  if (Count(freq) < L)
    throw EInvalidInt("The allele frequencies describe " + IntToStr(Count(freq)) + " loci, the genetic data " +
                      IntToStr(L));
  for (int l = 1; l <= L; ++l) {
    const int K = Count(freq[l]);
    // Packed codes yield only alleles 0, 1 and 2, so two frequencies suffice and the individuals
    // need not be read.
    if (K >= 2 && recoded.IsPacked()) continue;
    for (int k = 1; k <= n; ++k)
      for (int col = 2 * l - 1; col <= 2 * l; ++col) {
        const int x = recoded.IsPacked() ? (col % 2 ? AllelesOfCode(recoded.packed->Get(k, l)).first
                                                    : AllelesOfCode(recoded.packed->Get(k, l)).second)
                                         : recoded.genotypes[k][col];
        // Index 0, a missing allele, passes; with K = 3, index 4 throws.
        if (x > K)
          throw EInvalidInt("Allele index " + IntToStr(x) + " of individual " + IntToStr(k) + " at locus " +
                            IntToStr(l) + " has no frequency");
      }
  }
}

namespace {

using locus::EntryKind;
using locus::Outcome;

// How a locus enters the log-likelihood once the mean of the fitting loci is known.
enum class LocusKind : uint8_t { OffspringMissing, ParentMissing, Scored };

// Scores the loci of offspring i against rows u and v, in locus order. With
// full off only the counts and the rejection are computed (no logarithms, no
// code length), which settles most candidates at a fraction of the cost.
// Returns false when the entry is rejected.
bool ScoreLoci(const ScoringInputs& in, int i, int u, int v, bool full, CandidateScore& s, double& fitSum,
               std::vector<double>& logR, std::vector<LocusKind>& locusKind) {
  const int L = in.recoded.loci;
  const EntryKind kind = locus::KindOf(u, v);
  const IntegerArray& g = in.recoded.genotypes[i];
  const IntegerArray& gu = in.recoded.genotypes[u];  // row 0 (all zero) for an unknown parent
  const IntegerArray& gv = in.recoded.genotypes[v];
  const double log2L = full ? std::log2(static_cast<double>(L)) : 0;
  for (int l = 1; l <= L; ++l) {
    const int col = 2 * l - 1;
    double value = 0;
    const Outcome outcome = locus::ScoreLocus(in, kind, l, g[col], g[col + 1], gu[col], gu[col + 1], gv[col],
                                              gv[col + 1], full, log2L, s, value);
    if (outcome == Outcome::OffspringMissing || outcome == Outcome::ParentMissing) {
      // The screen runs before the two vectors are sized for this call, so it must not write to
      // them.
      if (full)
        locusKind[l] = outcome == Outcome::OffspringMissing ? LocusKind::OffspringMissing : LocusKind::ParentMissing;
      continue;
    }
    if (outcome == Outcome::Fit) {
      if (!full) continue;
      const double lg = std::log2(value);
      fitSum += lg;
      logR[l] = lg;
      locus::AddFitCode(kind, gu[col], gu[col + 1], lg, s);
      continue;
    }
    if (outcome == Outcome::Marginal) {
      if (!full) continue;
      // Kept out of fitSum, which sums the Fit loci only.
      logR[l] = std::log2(value);
      locus::AddMarginalCode(in, kind, l, g[col], g[col + 1], logR[l], s);
      continue;
    }
    // The counts only grow, so an entry past its limits can stop here: with maxMiscall 1, a pair
    // locus where neither allele is present adds two miscalls and ends the scan. A founder is
    // never rejected; its value 0 becomes a term of minus infinity in the full pass.
    if (kind != EntryKind::Founder && (value == 0 || !locus::WithinTolerance(kind, s, in.errors))) return false;
    if (full) logR[l] = std::log2(value);
  }
  return true;
}

}  // namespace

CandidateScore ScoreCandidate(const ScoringInputs& in, int i, int u, int v, bool screen) {
  const int L = in.recoded.loci;
  thread_local std::vector<double> logR;
  thread_local std::vector<LocusKind> locusKind;
  double fitSum = 0;  // N: log2 G summed over the fitting loci
  // A founder entry cannot be rejected, so screening it would gain nothing. The screen leaves
  // fitSum at 0 for the full pass.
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
  // Each ParentMissing locus takes this mean, since leaving it out would count it as probability 1
  // and favour poorly typed parents. With fitSum -12 over 6 loci, each adds -2.
  const double mean = s.missingParentLoci > 0 && scored > 0 ? fitSum / scored : fitSum;
  double logLik = 0;
  for (int l = 1; l <= L; ++l) {
    if (locusKind[l] == LocusKind::ParentMissing) logLik += mean;
    else if (locusKind[l] == LocusKind::Scored) logLik += logR[l];
  }
  s.logLik = logLik;
  return s;
}

// A negative age counts as unknown and passes. The difference is signed and both limits are
// inclusive: with limits 2 and 10, a candidate aged 5 fits an offspring aged 3, one aged 4 does
// not.
bool AgeCompatible(double offspringAge, double candidateAge, double ageDifferenceMin, double ageDifferenceMax) {
  if (offspringAge < 0 || candidateAge < 0) return true;
  const double difference = candidateAge - offspringAge;
  return ageDifferenceMin <= difference && difference <= ageDifferenceMax;
}

// With useSex on, only two equal nonzero codes clash; 0 goes with any code.
bool SexCompatible(int sexU, int sexV, bool useSex) { return !useSex || sexU != sexV || sexU == 0; }

}  // namespace tav
