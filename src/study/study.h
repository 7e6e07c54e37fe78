// Simulation studies: replicates of "simulate genotypes through a reference
// pedigree, run the job, compare with the reference", each on its own copy of
// the inputs and its own random stream; their scores, the calibration of the
// reported frequencies, the study folder and the merge of replicate ranges.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "data/data.h"
#include "job/job_settings.h"
#include "results/results.h"

namespace tav {

// ---- random streams ------------------------------------------------------------
// The seed text as a generator state: decimal digits from 0 to 4294967295.
// Throws EInvalidInt naming the text otherwise.
uint32_t ReadSeed(const std::string& text);
// The generator of replicate r of a K-replicate study from base seed: the
// base state advanced by (r - 1) * floor(2^32 / K) draws, so the K streams
// are disjoint stretches of the generator's one full cycle (as long as no
// replicate draws more than 2^32 / K numbers). 1 <= r <= K.
UniformGenerator ReplicateGenerator(uint32_t seed, int r, int K);
// (AdvanceGenerator and StreamGenerator, in core/generator.h, do the stepping.)

// ---- scores ---------------------------------------------------------------------
// Reported-frequency bins in percent: [0,5), [5,10), .. [90,95), [95,99),
// [99,100) and exactly 100.
constexpr int kCalibrationBins = 22;
// Lower and upper edge of bin b (0-based) as fractions; the last bin is 1..1.
double BinLow(int b);
double BinHigh(int b);
// The bin of a reported frequency count / samples (1 <= count <= samples).
int BinOf(int64_t count, int64_t samples);

struct CalibrationBin {
  int64_t assignments = 0;
  int64_t right = 0;     // assignments whose pair is the reference's exactly
  int64_t countSum = 0;  // sum of the reported counts (frequency x samples)
};

struct ReplicateScore {
  int replicate = 0;
  int64_t individuals = 0;
  int64_t samples = 0;        // pedigrees the job produced
  int64_t exactlyRight = 0;   // individuals whose assigned pair is the reference's
  int64_t trueLinks = 0;      // known parents in the reference
  int64_t assignedLinks = 0;  // parents in the assigned pairs
  int64_t correctLinks = 0;   // assigned parents that are reference parents
  std::vector<CalibrationBin> bins = std::vector<CalibrationBin>(kCalibrationBins);
};

// Scores a job's assigned pairs (the most frequent pair of each individual
// over the samples, with its count) against the reference (record numbers, 0
// for none); parent order does not matter.
ReplicateScore ScoreAssignments(const ResultTable& table, const PedigreeType& reference);

// ---- calibration ------------------------------------------------------------------
struct CalibrationPoint {
  double reported = 0;    // mean reported frequency of a bin
  double calibrated = 0;  // fraction right after pooling adjacent violators
  int64_t weight = 0;
};

// Totals of each bin over the replicates, in replicate order.
std::vector<CalibrationBin> TotalBins(const std::vector<ReplicateScore>& replicates);
// Mean reported frequency of bin b over the replicates, summed in replicate order.
double MeanReported(const std::vector<ReplicateScore>& replicates, int b);
// The monotone (non-decreasing) fit of fraction right on mean reported
// frequency by pool-adjacent-violators, weighted by the assignments, over the
// bins holding any; one point per such bin.
std::vector<CalibrationPoint> IsotonicCalibration(const std::vector<ReplicateScore>& replicates);
// The calibrated probability of a reported frequency: linear between the
// points, the end values beyond them. Needs at least one point.
double CalibratedProbability(const std::vector<CalibrationPoint>& points, double reported);

// ---- what the plots show ----------------------------------------------------------
// A replicate's exactly right fraction, recall and precision; NaN where
// nothing was counted.
struct ReplicateAccuracy {
  int replicate = 0;
  double exactlyRight = 0, recall = 0, precision = 0;
};
ReplicateAccuracy AccuracyOf(const ReplicateScore& score);
// The calibration plot: per bin holding assignments, its edges, the mean
// reported frequency, the fraction right and the assignments, over the replicates.
struct CalibrationPlotPoint {
  double low = 0, high = 0;
  double reported = 0, fractionRight = 0;
  int64_t assignments = 0;
};
std::vector<CalibrationPlotPoint> CalibrationPlot(const std::vector<ReplicateScore>& replicates);

// ---- a study ------------------------------------------------------------------------
// Everything a replicate reads, copied from the application state.
struct StudyInputs {
  JobSettings job;
  DataLayout layout;
  TextGrid data{5, 2};
  SimulationSettings simulation;
  RealMatrix frequencies;
  IntegerMatrix labels;
  TextGrid frequencyTable{5, 5};
  FrequencyLayout frequencyLayout;
  PedigreeType reference;  // record numbers, 0 for none
  uint32_t seed = 0;
  int replicates = 0;       // K
  int first = 1, last = 0;  // the range run, 1 <= first <= last <= K
  int threads = 0;          // 0: every CPU the process may use
  // The fingerprint lines of the settings the replicates depend on
  // ("job.model=0", "simulation.dropoutRate=0.01"), taken from the settings
  // registry: they must describe job and simulation.
  std::vector<std::string> jobLines, simulationLines;
  // Mimicking the sampling ("sampled fraction of parents"): 0 for the
  // designed study; else in (0, 1], the reference completed with unsampled
  // parents (WithUnsampledParents) and each locus untyped at its rate.
  double sampledFraction = 0;
  IntegerArray ages;       // 1..n, negative unknown: the cohorts of the sibships
  IntegerArray sexes;      // 1..n: 1 female, 2 male, 0 unknown (all 0 without sexes)
  RealArray missingRates;  // 1..L: share of the Data Table's records untyped at each locus
};

// The reference with its empty parent slots filled by simulated unsampled
// parents, records n+1.. (founders or parents of their own): (1 - sampledFraction)
// x 2n slots in all where the reference has that many empty ones (each
// sibship kept with that share of the empty slots), else every empty slot. A
// sibship is up to the reference's mean offspring per parent set of one age
// beside the same known parent, shuffled by the generator; its members share
// their unsampled parents. Where every age is known and every link of the
// reference goes to a parent older by at least a year (ageMin >= 1), the
// unsampled parents come from a population by age, (1 - f) / f unsampled
// per sampled individual, their ages uniform over the window, so that one
// serves sibships of several ages and mates; each then joins the family of
// a sampled record of its age (at the share that gives it the sample's mean
// number of full sibs) or gets sampled parents (each slot with probability
// f, older by the window, of the slot's sex: sexes 1 female, 2 male, 0
// unknown); records whose parents' window does not lie wholly within the
// sampled ages keep the reference's links alone (unless every record is
// that old). Otherwise every sibship gets founders.
PedigreeType WithUnsampledParents(const PedigreeType& reference, const IntegerArray& ages, const IntegerArray& sexes,
                                  int ageMin, int ageMax, double sampledFraction, UniformGenerator& generator);
// Allele frequencies and labels of the loci a simulation draws from.
struct AlleleTables {
  RealMatrix frequencies;
  IntegerMatrix labels;
};
// The tables without the alleles labelled label (the missing code, which
// estimated frequencies count like an allele), each locus renormalised; a
// locus of that label alone is kept as it is.
AlleleTables WithoutLabel(const RealMatrix& frequencies, const IntegerMatrix& labels, int32_t label);
// Sets both alleles of individual i at locus l to missingCode with
// probability missingRates[l], locus by locus, one draw per individual.
void BlankMissingGenotypes(dna_type& genotypes, const RealArray& missingRates, int32_t missingCode,
                           UniformGenerator& generator);

// Checks what a study can check before any replicate runs: the range, the
// frequencies and the reference pedigree (numbers, cycles, size against the
// table). Throws EInvalidInt.
void CheckStudyInputs(const StudyInputs& inputs);

// Runs replicates first..last on `threads` threads; each simulates genotypes
// (and errors when the simulation box is ticked) through the reference and
// runs the job on its own copy of the table, drawing only from its own
// stream. Scores are in replicate order and do not depend on the thread
// count. progress(done, total) runs on the calling thread at least every
// 100 ms; when it throws, no further replicate starts and its exception
// leaves once the running ones have ended. A failing
// replicate (the lowest-numbered) ends the study: JobError whose message names
// the replicate and the job's message, with the job's cause.
std::vector<ReplicateScore> RunStudyReplicates(const StudyInputs& inputs,
                                               const std::function<void(int, int)>& progress = {});

// The sampled fraction of parents at which mimicking replicates are assigned
// as many links as the data were (observedLinks, the last job's assigned
// links): pilot studies of `pilots` replicates on streams of their own, from
// the filled share `upper` down by secant steps (at most four), each fraction
// rounded to 0.001 and at least 0.01. Returns the step nearest the observed
// count, the filled share itself when its replicates are assigned no more
// links than observed. progress(done, total) as for RunStudyReplicates.
struct SampledFractionStep {
  double fraction = 0;
  double assigned = 0;  // mean links assigned per pilot replicate
};
struct SampledFractionEstimate {
  double fraction = 0;
  double assigned = 0;
  std::vector<SampledFractionStep> steps;
};
SampledFractionEstimate EstimateSampledFraction(const StudyInputs& base, int64_t observedLinks, double upper,
                                                int pilots, const std::function<void(int, int)>& progress = {});

// The settings fingerprint written to settings.txt: "key=value" lines of the
// study, the job settings, the simulation and a digest of the table's
// structure. Two studies merge only when these are identical.
std::vector<std::string> StudyFingerprint(const StudyInputs& inputs);
// The lines of a fingerprint that decide whether a calibration applies to a
// job: the job settings and the table's structure (not K, seed or simulation).
std::vector<std::string> CalibrationKey(const std::vector<std::string>& fingerprint);
// The calibration key of a job of these settings' fingerprint lines (as
// StudyInputs::jobLines) on this table.
std::vector<std::string> JobCalibrationKey(const std::vector<std::string>& jobLines, const DataLayout& layout,
                                           const TextGrid& data);

// ---- the study folder ---------------------------------------------------------------
// A study as its files hold it.
struct StudyResult {
  std::vector<std::string> fingerprint;
  int replicates = 0;                  // K
  std::vector<ReplicateScore> scores;  // ascending replicate numbers
};

// Creates the folder when missing and writes replicates.csv,
// replicate_calibration.csv, calibration.csv, summary.csv and then
// settings.txt (an old one removed first), each replaced whole; returns the paths
// written. Throws EInOutError naming the file.
std::vector<std::string> WriteStudyFolder(const std::string& folder, const StudyResult& study);
// Reads a folder written by WriteStudyFolder. Throws EInvalidInt naming the
// file and line for a file that is not such a study's.
StudyResult ReadStudyFolder(const std::string& folder);
// Joins partial studies: refuses (EInvalidInt) no part, different settings, a
// replicate in two parts and any replicate of 1..K missing.
StudyResult MergeStudies(const std::vector<StudyResult>& parts);
// The K in a fingerprint; 0 when absent.
int FingerprintReplicates(const std::vector<std::string>& fingerprint);

}  // namespace tav
