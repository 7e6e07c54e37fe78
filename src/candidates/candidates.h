// Candidate parents and their likelihood: the check of the allele frequencies,
// the scoring of one candidate under the dropout and miscall model, and the
// candidate parent lists of all individuals. All logarithms are base 2, code
// lengths bits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/options.h"
#include "core/progress.h"
#include "core/records.h"

namespace tav {

// A failure of the candidate computation whose text the job shows as its own
// message (the "Error" box), not only as the cause.
class ECandidateError : public EInvalidInt {
 public:
  using EInvalidInt::EInvalidInt;
};

// The error tolerance and rates of a job, converted once by the job.
struct ErrorSettings {
  int32_t maxDropout = 0;
  int32_t maxMiscall = 0;
  int32_t maxCombined = 0;
  double dropoutRate = 0.01;
  double miscallRate = 0.01;
};

// Throws EInvalidInt when packed genotypes do not have recoded's size, when
// freq has fewer loci than recoded or an allele index lies beyond its locus'
// frequencies (the first such allele in locus, then record, then column
// order; a packed genotype's alleles in the order AllelesOfCode gives).
void CheckAlleleFrequencies(const frequency_list& freq, const dna_type& recoded);

// Everything that scores a candidate; all references must outlive it. The
// alleles must have passed CheckAlleleFrequencies.
struct ScoringInputs {
  const dna_type& recoded;
  const frequency_list& freq;
  ErrorSettings errors;
  bool useMissingAlleleCode = false;  // index 0 counts as missing
  // With the missing code: a sampled parent untyped at a locus is scored as
  // an unknown parent drawn from freq there (its marginal likelihood) in
  // place of the mean of the entry's fitting loci.
  bool marginalMissingParents = false;
};

// The results of one scoring. zeroLocus is the first locus at which a founder
// entry has probability 0 (an allele of frequency 0), else 0.
struct CandidateScore {
  bool accepted = false;
  double logLik = 0;
  double codeLength = 0;
  int32_t missingOffspringLoci = 0;
  int32_t missingParentLoci = 0;
  int32_t dropouts = 0;
  int32_t miscalls = 0;
  int32_t zeroLocus = 0;
};

// Scores offspring i against parent slots u and v (record numbers, 0 for an
// unknown parent): founder (0, 0), single (u, 0) or pair (u, v) with u < v.
// A rejected entry may stop scoring early; only `accepted` is meaningful then.
// Reads nothing but the inputs; safe to call from several threads.
// screen false skips the quick rejection pass: the same result, sooner for a
// candidate that is likely accepted.
CandidateScore ScoreCandidate(const ScoringInputs& in, int i, int u, int v, bool screen = true);

// True when either age is negative, else min <= candidate - offspring <= max.
bool AgeCompatible(double offspringAge, double candidateAge, double ageDifferenceMin, double ageDifferenceMax);
// True unless useSex is on and both sexes are known and equal.
bool SexCompatible(int sexU, int sexV, bool useSex);

// The prior that each parent is outside the sample with probability u and
// otherwise any age-compatible individual of its sex alike (any one of them
// without sex data), against the designed equal weight of every entry: adds
// log2 of each entry's prior over a two-parent entry's to its logLik and
// adjustedLogLik (founder and single entries only). Under Edge Code and Block
// Code, which already spread each kind of entry over its choices, only the
// kinds' masses u^2, 2u(1-u), (1-u)^2 are added. Changes nothing unless
// 0 < u < 1. Run before sorting.
void ApplyUnsampledParentPrior(LikListList& lists, const DemographicObj& demographic, bool useSex, double u,
                               PriorType prior);

// The soft age prior: log2 weights of a parent d years older than its
// offspring, d in lo..hi, per parent sex (0 unknown or sexes unused, 1
// female, 2 male). See age_prior.cpp for the rule.
constexpr double kAgePriorLod = 3;  // a first-pass best entry counts at this LOD against no parent
struct AgePrior {
  int lo = 0, hi = 0;
  std::vector<double> log2Weight[3];  // index d - lo
  int links = 0;                      // confident links counted
};
// From the best entries of the lists (sorted, built under the window of
// demographic, which M counts) whose LOD against the founder entry is at
// least kAgePriorLod, over differences lo..hi.
AgePrior EstimateAgePrior(const LikListList& firstPass, const DemographicObj& demographic, bool useSex, int lo, int hi);
// Adds each present parent's weight (known ages, difference in lo..hi) to an
// entry's logLik and adjustedLogLik. Run before sorting.
void ApplyAgePrior(LikListList& lists, const DemographicObj& demographic, bool useSex, const AgePrior& prior);

// ---- pairwise relationships ----------------------------------------------
// The likelihood of seven relationships for a pair of individuals from the
// probabilities of their genotypes given 0, 1 or 2 alleles identical by
// descent, mixed by each relationship's coefficients (k0, k1, k2). Half
// siblings, grandparent-grandchild and full avuncular share (1/2, 1/2, 0);
// half avuncular is (3/4, 1/4, 0). A miscall replaces an allele by one drawn
// from the population (rate miscallRate per allele); a dropout (rate
// dropoutRate per genotype) hides one allele of a heterozygote. A locus where
// either genotype has a missing allele adds nothing. Logarithms base 10.
enum class Relationship {
  ParentOffspring,
  FullSibling,
  HalfSibling,
  Grandparent,
  FullAvuncular,
  HalfAvuncular,
  Unrelated
};
inline constexpr int kRelationships = 7;

// Per locus, the log10 likelihood of each relationship for every pair of
// genotypes observed there (a packed matrix: every two-allele genotype),
// and each individual's genotype as an index into it; the genotypes (rows
// or packed) must outlive it. Frequencies as CheckAlleleFrequencies accepts
// them; fewer loci of frequencies than genotypes leave every pair at 0.
class RelationshipLikelihoods {
 public:
  RelationshipLikelihoods(const dna_type& genotypes, const frequency_list& freq, double dropoutRate,
                          double miscallRate);
  // The log10 likelihood of each relationship of records a and b over all loci.
  void LogLik(int a, int b, double out[kRelationships]) const;

 private:
  int loci_ = 0;
  std::shared_ptr<const PackedGenotypes> packed_;  // set: the codes are read from it
  std::vector<uint32_t> codes_;                    // rows: individual-major, 0 = missing
  std::vector<int> size_;                          // genotypes + 1 per locus
  std::vector<std::vector<double>> tables_;        // per locus: (D x D) x 8 doubles
};

// Whether the ages of a and b allow each relationship: with parent-offspring
// age differences in [lo, hi], siblings differ by at most hi - lo, a
// grandparent is 2lo..2hi older, an aunt or uncle 2lo - hi..2hi - lo older.
// Unknown ages allow everything; no relationship depends on sex.
void RelationshipsAllowedByAge(const DemographicObj& d, int a, int b, bool allowed[kRelationships]);

// Candidates that are likelier other relatives (excludeRelatives): true when
// some relationship other than parent-offspring and unrelated (full or half
// siblings, grandparent, full or half avuncular) that the ages allow is more
// likely than parent-offspring for offspring i and candidate u by more than
// kRelativeMargin (log10): ten times as likely. At 10 loci a margin of 0 also
// drops many true parents with one miscall (a mismatch favours the
// relatives, which may share no allele), a margin of 1 keeps them.
inline constexpr double kRelativeMargin = 1;
bool LikelierOtherRelative(const RelationshipLikelihoods& likelihoods, const DemographicObj& demographic, int i, int u);

// Stable sort into descending order of adjustedLogLik (byAdjusted) or logLik;
// all columns move together.
void SortCandidateList(LikList& list, bool byAdjusted);

struct CandidateOptions {
  ErrorSettings errors;
  bool useMissingAlleleCode = false;
  bool marginalMissingParents = false;  // as in ScoringInputs
  bool excludeRelatives = false;        // singles that LikelierOtherRelative names are left out (and their pairs)
  int threads = 0;                      // 0: every CPU the process may use
  int64_t entryLimit = 0;               // 0: from the memory the process may still use
  bool screenPanels = true;             // rows of two-allele loci are packed for the bit-parallel screen (same lists)
  ProgressMeter* meter = nullptr;       // updated by the calling thread while the lists are built
  int first = 1;                        // the offspring whose lists are built: first..last
  int last = 0;                         // 0: the last individual
};

// The largest number of candidate entries that fit in the memory the process
// may still use (available memory, control group, address-space limit).
int64_t CandidateEntryLimit();

// The rows of two-allele genotypes packed losslessly for the candidate
// computation, or nullptr when some genotype has no code that scores the
// same: an allele index beyond 2 or negative, or one allele of two missing
// while useMissingAlleleCode is off (half a genotype is scored then). With
// the missing code on, any missing allele makes the locus missing.
std::shared_ptr<const PackedGenotypes> PackTwoAlleleRows(const dna_type& recoded, bool useMissingAlleleCode);

// Builds the list of every individual 1..n (lists gets n + 1 entries): the
// founder entry, the age-compatible singles that pass the tolerance in record
// order, the sex-compatible pairs of accepted singles in (u, v) order, each
// with its columns, then sorts each by logLik. Individuals are built on
// several threads; the lists are the same for any thread count. Throws
// ECandidateError for a founder locus of probability 0 (naming the
// individual and locus; the lowest such individual; checked before any list
// is built) and when the lists would hold more than the entry limit: the
// given one, else what fits in the memory the process may still use, checked
// before the lists are built against the accepted singles, the largest lists
// in flight and an estimate of the pairs, and again for every entry added.
// Throws as CheckAlleleFrequencies first. Packed genotypes (recoded.packed)
// and rows that PackTwoAlleleRows packs are screened 64 loci a word and
// scored from per-locus tables; the lists are those of the rows.
// With a range first..last of offspring, only their lists are built (the
// others stay empty) and only their founders checked; each list is exactly
// what the whole build gives it.
void BuildCandidateLists(LikListList& lists, const dna_type& recoded, const DemographicObj& demographic, bool useSex,
                         const frequency_list& freq, const CandidateOptions& options);

// ---- list files: the lists of a range of offspring, built by one process and
// merged by another (layout in docs/scaling.md) ----

// What the lists as built depend on: the data (genotypes, frequencies, ages,
// sexes) and the settings (age window, sex use, error tolerance and rates,
// missing code), each as a 64-bit digest.
struct ListFingerprint {
  uint64_t data = 0;
  uint64_t settings = 0;
  friend bool operator==(const ListFingerprint&, const ListFingerprint&) = default;
};
ListFingerprint FingerprintListInputs(const dna_type& recoded, const DemographicObj& demographic, bool useSex,
                                      const frequency_list& freq, const CandidateOptions& options);

// The lists of offspring first..last of n (lists holds n + 1 entries; the
// others are empty).
struct ListPart {
  ListFingerprint fingerprint;
  int32_t n = 0;
  int32_t first = 0;
  int32_t last = 0;
  LikListList lists;
};

// Writes the part's lists to path (through a temporary file renamed into
// place). Throws EInOutError naming the file.
void WriteListFile(const std::string& path, const ListPart& part);
// Reads one list file; throws EInOutError naming the file for one that is
// not a list file, of another version, truncated or damaged (a checksum).
ListPart ReadListFile(const std::string& path);
// The parts of one set of lists joined: every file must hold the same
// fingerprint and n, and the ranges together cover 1..n once each. Throws
// EInOutError naming the file at fault (or the first offspring missing)
// before anything is joined.
ListPart MergeListFiles(const std::vector<std::string>& paths);

}  // namespace tav
