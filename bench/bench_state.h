// A state with a simulated population in its data table, as the windows
// would hold it: cohorts with their reference pedigree, ages and sexes,
// genotypes simulated from synthetic Zipf frequencies with genotyping
// errors, and a single-estimate job with sex data and the suggested tolerance.
#pragma once

#include "bench_population.h"
#include "core/text.h"
#include "state/state.h"

namespace tav::bench {

inline AppState SimulatedJobState(int individuals, int loci) {
  AppState state;
  DemographicObj demographic;
  UniformGenerator g{2024};
  const PedigreeType pedigree = MakeCohortPedigree(individuals, 8, demographic, g);
  state.data.Resize(6, individuals + 1);
  for (int i = 1; i <= individuals; ++i) {
    state.data.SetCell(1, i, IntToStr(demographic.ids[i]));
    state.data.SetCell(2, i, IntToStr(pedigree[i].parent1));
    state.data.SetCell(3, i, IntToStr(pedigree[i].parent2));
    state.data.SetCell(4, i, IntToStr(demographic.ages[i]));
    state.data.SetCell(5, i, demographic.sexes[i] == 2 ? "m" : "f");
  }
  state.layout.recordCount = IntToStr(individuals);
  state.layout.usePedigree = true;
  state.layout.pedigreeColumn = IntToStr(2);
  state.layout.useAge = true;
  state.layout.ageColumn = IntToStr(4);
  state.layout.useSex = true;
  state.layout.sexColumn = IntToStr(5);
  state.frequencyLayout.syntheticLoci = IntToStr(loci);
  state.frequencyLayout.syntheticDistribution = SyntheticDistribution::Zipf;
  AddSyntheticFrequencies(state);
  SimulateGeneticData(state);
  state.simulation.simulateErrors = true;
  state.job.inference = InferenceType::SingleEstimate;
  state.job.ageDifferenceMax = IntToStr(kOldestParent);
  state.job.useSexData = true;
  SuggestErrorTolerance(state);
  return state;
}

}  // namespace tav::bench
