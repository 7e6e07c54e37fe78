// The Metropolis chain over candidate entries: one individual's parent pair
// changes per transition, every state is scored by a code length in bits
// (lower is better), samples are taken at a fixed spacing after a burn-in and
// the best state met can be added as a final estimate.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/arrays.h"
#include "core/generator.h"
#include "core/memo.h"
#include "core/options.h"
#include "core/records.h"

namespace tav {

// The individual whose entry changes and its new entry.
struct ProposedMove {
  int32_t individual = 0;
  int32_t entry = 0;
};

// Draws an individual uniformly among 1..n until one with m[individual] >= 2
// entries comes up, then an entry uniformly in 1..m[individual] until it
// differs from cur[individual]. At least two draws. At least one individual
// must have two or more entries.
ProposedMove ProposeMove(const IntegerArray& cur, const IntegerArray& m, int32_t n, UniformGenerator& generator);

// The run's options. Blocks are 1000 transitions.
struct MCMCSettings {
  ModelType model = ModelType::Likelihood;
  PriorType prior = PriorType::BlockCode;
  int32_t totalBlocks = 0;   // "Total Transitions (1,000s)"
  int32_t burnInBlocks = 0;  // "Burn-in Transition (1,000s)"
  int32_t sampleCount = 0;   // "Total in Sample", at least 1
  // "Optimal Block Estimate", asked once when the chain has ended (the window
  // stays usable during a run, so the box is read as it stands then).
  std::function<bool()> optimalBlockEstimate = [] { return true; };
};

// min(1, 2^(eCur - eNew)): 1 for any decrease, 2^-increase otherwise; an
// increase of thousands of bits gives 0, never an overflow.
double AcceptanceProbability(double eCur, double eNew);
// Whether a move is taken for the acceptance draw r: r > AcceptanceProbability
// does not hold. A draw far above the probability is refused without the power.
bool MoveIsTaken(double eCur, double eNew, double r);

// When the sample spacing is met: after `since` transitions past the burn-in,
// since / 1000 formed in extended precision is at least the double interval
// (blocks per sample).
bool SampleIsDue(int64_t since, double interval);
// The smallest since >= 1 at which SampleIsDue holds: a sample every that many
// transitions. interval = (totalBlocks - burnInBlocks) / sampleCount in double.
int64_t SampleSpacing(double interval);

// Receives each recorded pedigree (entries 1..n) and its score, the energy of
// that state in bits. The job turns it into the statistics of a sample.
using SampleRecorder = std::function<void(const PedigreeType& pedigree, double score)>;

struct MCMCResult {
  int32_t sampleCount = 0;      // settings.sampleCount, plus 1 when the optimal estimate was recorded
  int32_t recordedSamples = 0;  // chain samples recorded (the optimal estimate not counted)
  int64_t blocks = 0;           // blocks run, extra blocks included
  int64_t transitions = 0;      // transitions run (0 when no move exists)
  int64_t acceptedTransitions = 0;
  bool movePossible = false;  // some individual has two or more entries
  double bestEnergy = 0;      // energy of the optimal estimate
};

// Runs the chain from entry 1 of every list. lists are the sorted candidate
// lists (1..n), genotypes the recoded allele indices, frequencies the allele
// frequencies (their counts size the allele table). Every draw comes from
// generator: per transition the draws of ProposeMove, then one acceptance draw.
// Each sample and then, with optimalBlockEstimate, the best state go to record
// in that order; progress receives "0%", a percentage after each 1% of
// totalBlocks, and "100%". When no individual has two entries no move exists:
// nothing is drawn and every sample due is the one possible pedigree.
MCMCResult RunPedigreeMCMC(const LikListList& lists, const dna_type& genotypes, const frequency_list& frequencies,
                           const MCMCSettings& settings, UniformGenerator& generator, const SampleRecorder& record,
                           const ProgressCallback& progress);

// ---- diagnostics of several chains --------------------------------------------
// One chain of a run: its starting generator state, its transitions and the
// scores (bits) of its recorded samples in order, the optimal estimate not
// among them.
struct ChainTrace {
  int chain = 0;  // 1..C
  uint32_t seed = 0;
  int64_t transitions = 0;
  int64_t acceptedTransitions = 0;
  std::vector<double> scores;
};

// The effective sample size of a trace: n / (1 + 2 sum of the autocorrelations),
// the sum over Geyer's initial monotone positive sequence of lag pairs, at
// most n log10(n + 1) for an antithetic trace. n when the trace is constant,
// 0 when it is empty.
double EffectiveSampleSize(const std::vector<double>& trace);

// The split potential scale reduction factor (Gelman et al., Bayesian Data
// Analysis, 3rd ed.): every trace cut into halves of the length of the shortest
// trace's halves (a middle sample of an odd length dropped), then
// sqrt(((n - 1) / n W + B / n) / W) over the halves. 1 when every half is the
// same constant, infinity when the halves are constants that differ, NaN when
// a half holds fewer than 2 samples.
double SplitRHat(const std::vector<std::vector<double>>& traces);

struct ChainSummary {
  int chain = 0;
  uint32_t seed = 0;
  int64_t transitions = 0;
  int64_t acceptedTransitions = 0;
  double acceptanceRate = 0;  // NaN when no transition ran
  int64_t samples = 0;
  double scoreMean = 0, scoreSd = 0;  // sd with n - 1; NaN below 2 samples
  double scoreEss = 0;
};

// Every chain's summary and the split R-hat across their score traces.
struct ChainDiagnostics {
  std::vector<ChainSummary> chains;  // in chain order
  ChainSummary all;                  // chain 0: the sums, the pooled rate, mean and sd, the ESS summed
  double splitRHat = 0;
  std::vector<std::vector<double>> traces;  // the score traces, in chain order
};
ChainDiagnostics DiagnoseChains(std::vector<ChainTrace> chains);

// ---- several chains ------------------------------------------------------------
// Chains 2..count of a run, each an independent RunPedigreeMCMC with its own
// state and the generator StreamGenerator(start, c, count), recording only its
// scores (no optimal estimate, no progress texts); start is the generator
// state at which chain 1 begins. Chain 1 is runFirst, run on the calling
// thread while the others run on up to threads - 1 more threads; the calling
// thread then takes what is left. heartbeat(fraction of chains 2..count done)
// runs on the calling thread only, at least every 100 ms while it waits or
// runs a chain; when it or runFirst throws, the other chains are abandoned at
// their next progress point and the exception leaves once all have stopped.
// Returns the traces of chains 1..count in chain order; none depends on the
// thread count.
std::vector<ChainTrace> RunChains(const LikListList& lists, const dna_type& genotypes,
                                  const frequency_list& frequencies, const MCMCSettings& settings, uint32_t start,
                                  int count, int threads, const std::function<ChainTrace()>& runFirst,
                                  const std::function<void(double)>& heartbeat);

}  // namespace tav
