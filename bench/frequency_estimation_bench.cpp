// Estimate Frequencies on one locus whose individuals each carry two alleles
// never met before: the time should grow in proportion to the distinct
// alleles (20,000 to 200,000), not with their square.
#include <benchmark/benchmark.h>

#include "inputs/inputs.h"

namespace {

void BM_EstimateDistinctAlleles(benchmark::State& state) {
  const int alleles = static_cast<int>(state.range(0));
  tav::dna_type raw;
  raw.individuals = alleles / 2;
  raw.loci = 1;
  raw.genotypes.assign(static_cast<size_t>(raw.individuals) + 1, tav::IntegerArray(3, 0));
  tav::DemographicObj demographic;
  demographic.ages.assign(static_cast<size_t>(raw.individuals) + 1, 1);
  for (int k = 1; k <= raw.individuals; ++k) {
    raw.genotypes[k][1] = 2 * k;
    raw.genotypes[k][2] = 2 * k + 1;
  }
  for (auto _ : state) {
    tav::frequency_list freq;
    tav::IntegerArrayList labels;
    tav::EstimateAlleleFrequencies(freq, labels, raw, demographic, tav::FrequencyAgeRange{});
    benchmark::DoNotOptimize(freq);
  }
  state.SetComplexityN(alleles);
}
BENCHMARK(BM_EstimateDistinctAlleles)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
