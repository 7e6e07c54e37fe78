// A job's results at the size of the benchmarks: 20,000 individuals in ten
// yearly cohorts, 30 candidate entries each (the founder entry, singles and
// pairs of older individuals), 1,000 samples in which each individual takes one
// of three pairs (60%, 30%, 10%), genotypes at 12 loci. The samples cycle
// through 16 pedigrees, as a sampler refills one buffer: the counting reads
// memory the sampler has just written. Every draw
// comes from the program's generator, so each run sees the same data.
#pragma once

#include <string>

#include "core/generator.h"
#include "results/results.h"

namespace tav::bench {

struct ResultsData {
  int n = 20000;
  int samples = 1000;
  LikListList lists;
  dna_type genotypes;
  DemographicObj demographic;
  std::vector<PedigreeType> sampled;  // 16 pedigrees; sample s is sampled[s % 16]
};

inline ResultsData MakeResultsData(int n = 20000, int samples = 1000) {
  ResultsData r;
  r.n = n;
  r.samples = samples;
  UniformGenerator g;
  const int cohorts = 10, perCohort = n / cohorts;
  r.demographic.ages = NewArray<IntegerArray>(n);
  r.demographic.sexes = NewArray<IntegerArray>(n);
  for (int i = 1; i <= n; ++i) {
    r.demographic.ages[i] = cohorts - 1 - (i - 1) / perCohort;
    r.demographic.sexes[i] = 1 + (i % 2);
  }
  r.genotypes.individuals = n;
  r.genotypes.loci = 12;
  r.genotypes.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(25, 0));
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 24; ++a)
      r.genotypes.genotypes[static_cast<size_t>(i)][static_cast<size_t>(a)] = 1 + static_cast<int>(g.Draw() * 8);
  r.lists.resize(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    LikList& l = r.lists[static_cast<size_t>(i)];
    l.pairs = {ParentPair{}};
    l.logLik = {0};
    const int cohort = (i - 1) / perCohort;
    auto older = [&] { return 1 + static_cast<int>(g.Draw() * perCohort) + (cohort - 1) * perCohort; };
    for (int k = 0; k < 30; ++k) {
      ParentPair p{};
      if (cohort > 0 && k > 0) {
        int u = older(), v = k < 10 ? 0 : older();
        if (v != 0 && v < u) std::swap(u, v);
        if (u == v) v = 0;
        p = {u, v};
      }
      l.pairs.push_back(p);
      l.logLik.push_back(-40.0 - k - g.Draw());
    }
  }
  r.sampled.assign(16, NewArray<PedigreeType>(n));
  for (int s = 0; s < 16; ++s)
    for (int i = 1; i <= n; ++i) {
      const double u = g.Draw();
      const size_t entry = u < 0.6 ? 12 : u < 0.9 ? 13 : 14;  // three pairs
      r.sampled[static_cast<size_t>(s)][static_cast<size_t>(i)] =
          (i - 1) / perCohort == 0 ? ParentPair{} : r.lists[static_cast<size_t>(i)].pairs[entry];
    }
  return r;
}

inline PairTally CountSamples(const ResultsData& r) {
  PairTally tally(r.n);
  for (int s = 0; s < r.samples; ++s) tally.Add(r.sampled[static_cast<size_t>(s) % r.sampled.size()]);
  return tally;
}

inline ResultTable MakeResultTable(const ResultsData& r, const PairTally& tally) {
  ResultInputs in{tally, r.lists, r.genotypes, r.demographic, true, IndividualNames(r.n, {}, {}), nullptr};
  return ComputeResultTable(in);
}

}  // namespace tav::bench
