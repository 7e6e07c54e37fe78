// A population for the benchmarks, made by the program's own simulation:
// yearly cohorts, the oldest one founders; every later individual has a
// mother and a father 1 to 4 years older (full siblings in families of two on
// average), each parent left unknown with probability 0.2 as if it had not been
// sampled; genotypes dropped through that pedigree from Zipf allele
// frequencies (SimulateGenotypes), then 1% dropouts and 1% miscalls
// (SimulateGenotypingErrors); frequencies estimated from the data and alleles
// recoded as a job does. Every draw comes from the program's generator, so
// each run sees the same population.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "candidates/candidates.h"
#include "core/arrays.h"
#include "core/files.h"
#include "core/generator.h"
#include "core/records.h"
#include "core/threads.h"
#include "data/frequencies.h"
#include "inputs/inputs.h"
#include "sampling/sampling.h"

namespace tav::bench {

struct Population {
  dna_type recoded;
  DemographicObj demographic;
  PedigreeType reference;
  frequency_list freq;
};

inline int Pick(UniformGenerator& g, int count) { return static_cast<int>(g.Draw() * count); }

constexpr int kOldestParent = 4;    // the age window is 1..4 years
constexpr double kUnsampled = 0.2;  // chance that a parent is unknown
constexpr double kSibling = 0.5;    // chance that an individual has its predecessor's parents

// The reference pedigree of n individuals in `cohorts` yearly cohorts (record
// order oldest first); ages and sexes (odd records female) into demographic.
inline PedigreeType MakeCohortPedigree(int n, int cohorts, DemographicObj& d, UniformGenerator& g) {
  const int perCohort = std::max(1, n / cohorts);
  auto cohortOf = [&](int i) { return std::min((i - 1) / perCohort, cohorts - 1); };
  d.hasAges = d.hasSexes = d.hasIds = true;
  d.ages = NewArray<IntegerArray>(n);
  d.sexes = NewArray<IntegerArray>(n);
  d.ids = NewArray<IntegerArray>(n);
  d.ageDifferenceMin = 1;
  d.ageDifferenceMax = kOldestParent;
  PedigreeType pedigree = NewArray<PedigreeType>(n);
  for (int i = 1; i <= n; ++i) {
    const int cohort = cohortOf(i);
    d.ages[i] = cohorts - 1 - cohort;
    d.ids[i] = 1000 + i;
    d.sexes[i] = 1 + (i % 2 == 0);
    if (cohort == 0) continue;
    if (i > 1 && cohortOf(i - 1) == cohort && g.Draw() < kSibling) {
      pedigree[i] = pedigree[i - 1];
      continue;
    }
    // Parents from the cohorts 1..4 years older: records first..last.
    const int first = std::max(0, cohort - kOldestParent) * perCohort + 1;
    const int last = cohort * perCohort;
    auto parentOfSex = [&](int sex) {
      int p = first + Pick(g, last - first + 1);
      if (d.sexes[p] != sex) p = p < last ? p + 1 : p - 1;
      return g.Draw() < kUnsampled ? 0 : p;
    };
    pedigree[i].parent1 = parentOfSex(1);
    pedigree[i].parent2 = parentOfSex(2);
  }
  return pedigree;
}

inline Population MakePopulation(int n = 2000, int loci = 10, int alleles = 10, int cohorts = 8) {
  Population p;
  UniformGenerator g;
  p.reference = MakeCohortPedigree(n, cohorts, p.demographic, g);
  RealMatrix frequencies(static_cast<size_t>(loci) + 1);
  IntegerMatrix labels(static_cast<size_t>(loci) + 1);
  for (int l = 1; l <= loci; ++l) {
    frequencies[l] = SyntheticFrequencies(alleles, SyntheticDistribution::Zipf);
    labels[l] = NewArray<IntegerArray>(alleles);
    for (int a = 1; a <= alleles; ++a) labels[l][a] = 100 + 2 * a;
  }
  dna_type raw;
  SimulateGenotypes(p.reference, frequencies, labels, raw, g);
  SimulationSettings errors;
  errors.simulateErrors = true;
  SimulatedErrorList changes;
  SimulateGenotypingErrors(frequencies, labels, raw, changes, errors, DataLayout{}, g);
  IntegerArrayList estimatedLabels;
  EstimateAlleleFrequencies(p.freq, estimatedLabels, raw, p.demographic, FrequencyAgeRange{});
  p.recoded = RecodeAlleles(estimatedLabels, raw, p.demographic.missingAlleleCode);
  return p;
}

inline CandidateOptions OneMiscall(int threads) {
  CandidateOptions o;
  o.errors.maxMiscall = 1;
  o.errors.maxCombined = 1;
  o.threads = threads;
  return o;
}

// One tolerated error of either kind per individual.
inline CandidateOptions OneError(int threads) {
  CandidateOptions o = OneMiscall(threads);
  o.errors.maxDropout = 1;
  return o;
}

// The candidate lists a job makes of the population with sex data and one
// tolerated error, sorted as for a prior other than Uniform (byAdjusted).
inline LikListList JobLists(const Population& p, bool byAdjusted = true, int threads = 0) {
  LikListList lists;
  BuildCandidateLists(lists, p.recoded, p.demographic, true, p.freq, OneError(threads));
  for (int i = 1; i <= Count(lists); ++i) SortCandidateList(lists[i], byAdjusted);
  return lists;
}

// `samples` independent posterior samples of the lists with every statistic
// selected, the files JOBNAME_*.txt written in the current folder.
inline void SampleWithEveryStatistic(const LikListList& lists, const PedigreeType& reference,
                                     const DemographicObj& demographic, int threads, const std::string& jobName,
                                     int samples = 1000) {
  const int n = Count(lists);
  TraceObj trace;
  trace.jobName = jobName;
  trace.statistics = StatisticFlags{true, true, true, false, true, true, true};
  trace.referencePedigree = reference;
  trace.outputList = NewArray<IntegerArray>(n);
  for (int i = 1; i <= n; ++i) trace.outputList[i] = i;
  trace.sampleCount = samples;
  trace.threads = threads;
  for (const char* code : {"FIT", "DES", "OFF", "DIS", "COM", "SCO"}) {
    TextFileWriter f(jobName + "_" + code + ".txt", TextFileWriter::Mode::Truncate);
    f.Close();
  }
  ReserveStatisticsBuffer(trace, n);
  UniformGenerator generator;
  SampleIndependentPosterior(lists, trace, false, demographic, generator, {});
  WriteStatisticsFiles(trace, demographic);
}

inline double PeakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

inline std::string BenchDirectory() {
  const auto dir = std::filesystem::temp_directory_path() / "tavolin-bench";
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace tav::bench
