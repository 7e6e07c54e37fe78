// "Simulate Genetic Data" on a population of 10,000 records at 20 loci with
// dropouts, miscalls and missing values, writing the genotypes into the table.
#include <benchmark/benchmark.h>

#include "core/text.h"
#include "state/state.h"

namespace {

// Five cohorts of 2,000; each individual after the first cohort has two
// parents drawn from the cohort before it.
tav::AppState Population(int individuals, int loci) {
  tav::AppState state;
  tav::UniformGenerator pick{12345};
  const int cohort = individuals / 5;
  state.data.Resize(5, individuals + 1);
  for (int i = 1; i <= individuals; ++i) {
    const int c = (i - 1) / cohort;
    int p1 = 0, p2 = 0;
    if (c > 0) {
      p1 = (c - 1) * cohort + 1 + static_cast<int>(pick.Draw() * cohort);
      p2 = (c - 1) * cohort + 1 + static_cast<int>(pick.Draw() * cohort);
    }
    state.data.SetCell(1, i, tav::IntToStr(1000 + i));
    state.data.SetCell(2, i, tav::IntToStr(p1));
    state.data.SetCell(3, i, tav::IntToStr(p2));
    state.data.SetCell(4, i, tav::IntToStr(5 - c));
  }
  state.layout.recordCount = tav::IntToStr(individuals);
  state.layout.usePedigree = true;
  state.layout.pedigreeColumn = tav::IntToStr(2);  // (a one-letter literal trips a false -Wrestrict of GCC 12)
  state.layout.useAge = true;
  state.layout.ageColumn = tav::IntToStr(4);
  state.layout.useMissingAlleleCode = true;
  state.frequencyLayout.syntheticLoci = tav::IntToStr(loci);
  state.frequencyLayout.syntheticAlleles = "12";
  state.frequencyLayout.syntheticDistribution = tav::SyntheticDistribution::Zipf;
  tav::AddSyntheticFrequencies(state);
  state.simulation.simulateErrors = true;
  state.simulation.simulatedDropoutRate = "0.01";
  state.simulation.simulatedMiscallRate = "0.01";
  state.simulation.simulatedMissingRate = "0.01";
  return state;
}

void BM_SimulateGeneticData(benchmark::State& bench) {
  const tav::AppState start = Population(10000, 20);
  for (auto _ : bench) {
    bench.PauseTiming();
    tav::AppState state = start;  // a fresh memo and table for every run
    bench.ResumeTiming();
    tav::SimulateGeneticData(state);
    benchmark::DoNotOptimize(state.data.Cell(44, 10000));
  }
}
BENCHMARK(BM_SimulateGeneticData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
