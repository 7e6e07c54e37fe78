// The job control window's first page as plain values, and its enabling rules.
#pragma once

#include <array>
#include <string>

#include "core/options.h"

namespace tav {

enum class InferenceType { SingleEstimate, SampleFromPosterior };
enum class FrequencySource { EstimateFromData, FrequencyTable };
enum class StatisticsRange { UseOutputFlag, OutputAllIndividuals };

// The captions of the radio items of the job page, in the order of their
// enumeration: the windows show them and the job listing writes them.
inline constexpr std::array<const char*, 2> kModelCaptions = {"Likelihood ", "MDL"};
inline constexpr std::array<const char*, 3> kPriorCaptions = {"Uniform", "Edge Code", "Block Code"};
inline constexpr std::array<const char*, 2> kInferenceCaptions = {"Single estimate", "Sample from posterior density"};
inline constexpr std::array<const char*, 2> kFrequencySourceCaptions = {"Estimate from data",
                                                                        "Use frequencies from table"};
inline constexpr std::array<const char*, 2> kStatisticsRangeCaptions = {"Use output flag", "Output all individuals"};

struct JobSettings {
  std::string jobName = "JOBNAME";
  ModelType model = ModelType::Likelihood;
  PriorType prior = PriorType::Uniform;
  InferenceType inference = InferenceType::SampleFromPosterior;
  FrequencySource frequencySource = FrequencySource::EstimateFromData;
  bool restrictFrequencyRange = false;
  std::string frequencyAgeMin = "0";
  std::string frequencyAgeMax = "0";
  std::string posteriorSampleSize = "1000";
  std::string totalTransitions = "10000";
  std::string burnInTransitions = "100";
  std::string totalInSample = "1000";
  std::string ageDifferenceMin = "1";
  std::string ageDifferenceMax = "1";
  bool useSexData = false;
  std::string maxDropout = "0";
  std::string maxMiscall = "0";
  std::string maxCombined = "0";
  std::string dropoutRate = "0.01";
  std::string miscallRate = "0.01";
  StatisticFlags statistics;
  bool memoSummary = true;
  bool optimalBlockEstimate = true;
  StatisticsRange statisticsRange = StatisticsRange::OutputAllIndividuals;
  std::string bufferSize = "100";
  // Prior probability that a parent is outside the sample; empty keeps the
  // designed equal weight of every candidate entry.
  std::string unsampledParents;
  // The soft age prior (off: the designed hard window).
  bool agePrior = false;
  // With the missing code: a sampled parent untyped at a locus is scored as
  // an unknown parent drawn from the allele frequencies (off: the designed
  // mean of the entry's fitting loci).
  bool marginalMissingParents = false;
  // Candidate parents that another close relationship (full or half
  // siblings, grandparent, avuncular) explains better than parent-offspring
  // are left out of the lists (off: every candidate within the tolerance).
  bool excludeRelatives = false;
  bool resultTables = true;     // the pedigree and assignment tables and the diagram beside the statistics files
  std::string threads;          // threads for the work that draws nothing; empty: every CPU the process may use
  std::string chains = "1";     // MCMC chains run side by side; chain 1 is the designed one
  bool relativesTable = false;  // a completed job with result tables also writes JOBNAME_relatives.csv
};

// The sampler a posterior run uses: the independent sampler for Likelihood
// with a prior other than Block Code, the Markov chain otherwise.
bool UsesIndependentSampler(const JobSettings& job);

// Enabled states of the page's controls that the rules change. Edit fields are
// never disabled; only the labels beside them.
struct ControlStates {
  bool inferenceEnabled = true;            // RadioGroup6
  bool frequencySourceEnabled = false;     // RadioGroup5, designed disabled
  bool sampleSizeLabelEnabled = true;      // Label2
  bool mcmcLabelsEnabled = false;          // Label5, Label6, Label12
  bool statisticsEnabled = true;           // CheckBox1..15, RadioGroup3, Label15
  bool frequencyEstimationEnabled = true;  // CheckBox8, Label1, Label22
};

// The enabling rules: forces the frequency source (MDL) and the inference
// (MDL or Block Code) and sets the enabled states, all decided from the
// selections as they stood before forcing.
void UpdateControlStates(JobSettings& job, ControlStates& controls);

}  // namespace tav
