// A population for the benchmarks: five yearly cohorts, the oldest founders,
// every later individual the offspring of two older individuals 1 to 4 years
// older, genotypes dropped through that pedigree; all draws from the program's
// generator so every run sees the same population.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "candidates/candidates.h"
#include "core/arrays.h"
#include "core/generator.h"
#include "core/records.h"
#include "inputs/frequency_estimation.h"

namespace tav::bench {

struct Population {
  dna_type recoded;
  DemographicObj demographic;
  PedigreeType reference;
  frequency_list freq;
  frequency_list_list transmission;
};

inline int Pick(UniformGenerator& g, int count) { return static_cast<int>(g.Draw() * count); }

inline Population MakePopulation(int n = 2000, int loci = 10, int alleles = 10, int cohorts = 5) {
  Population p;
  UniformGenerator g;
  const int perCohort = n / cohorts;
  p.recoded.individuals = n;
  p.recoded.loci = loci;
  p.recoded.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(loci) + 1, 0));
  p.demographic.ages = NewArray<IntegerArray>(n);
  p.demographic.sexes = NewArray<IntegerArray>(n);
  p.demographic.ids = NewArray<IntegerArray>(n);
  p.demographic.ageDifferenceMin = 1;
  p.demographic.ageDifferenceMax = 4;
  p.reference = NewArray<PedigreeType>(n);
  for (int i = 1; i <= n; ++i) {
    const int cohort = (i - 1) / perCohort;  // 0 oldest
    p.demographic.ages[i] = cohorts - 1 - cohort;
    p.demographic.ids[i] = 1000 + i;
    p.demographic.sexes[i] = 1 + (i % 2);
    IntegerArray& row = p.recoded.genotypes[i];
    if (cohort == 0) {
      for (int c = 1; c <= 2 * loci; ++c) row[c] = 1 + Pick(g, alleles);
      continue;
    }
    const int older = cohort * perCohort;  // records 1..older are older
    const int a = 1 + Pick(g, older);
    int b = 1 + Pick(g, older);
    while (b == a) b = 1 + Pick(g, older);
    p.reference[i] = ParentPair{std::min(a, b), std::max(a, b)};
    for (int l = 1; l <= loci; ++l) {
      row[2 * l - 1] = p.recoded.genotypes[a][2 * l - 1 + Pick(g, 2)];
      row[2 * l] = p.recoded.genotypes[b][2 * l - 1 + Pick(g, 2)];
    }
  }
  p.freq.assign(static_cast<size_t>(loci) + 1, RealArray(static_cast<size_t>(alleles) + 1, 0.0));
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 2 * loci; ++c) p.freq[(c + 1) / 2][p.recoded.genotypes[i][c]] += 1;
  NormaliseFrequencies(p.freq);
  BuildFrequencyLists(p.freq, p.transmission, p.recoded);
  return p;
}

inline CandidateOptions OneMiscall(int threads) {
  CandidateOptions o;
  o.errors.maxMiscall = 1;
  o.errors.maxCombined = 1;
  o.threads = threads;
  return o;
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
