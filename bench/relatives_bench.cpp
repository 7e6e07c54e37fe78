// The relationship likelihoods of 2,000 individuals on every usable CPU: 10
// loci of 10 alleles, and 500 two-allele loci (SNPs), with the candidate
// parent pairs of the job's lists. Target: under 5 s each.
#include <benchmark/benchmark.h>

#include "bench_population.h"
#include "results/results.h"

namespace tav::bench {
namespace {

RelativeInputs MakeInputs(int loci, int alleles) {
  const Population p = MakePopulation(2000, loci, alleles);
  RelativeInputs in;
  in.genotypes = p.recoded;
  in.freq = p.freq;
  in.demographic = p.demographic;
  in.dropoutRate = 0.01;
  in.miscallRate = 0.01;
  const LikListList lists = JobLists(p);
  for (int i = 1; i < static_cast<int>(lists.size()); ++i)
    for (size_t k = 1; k < lists[i].pairs.size(); ++k)
      if (lists[i].pairs[k].parent1 > 0 && lists[i].pairs[k].parent2 == 0)
        in.candidatePairs.emplace_back(i, lists[i].pairs[k].parent1);
  return in;
}

void Run(benchmark::State& state, const RelativeInputs& in) {
  size_t pairs = 0;
  for (auto _ : state) {
    pairs = ComputeRelatives(in).size();
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs_kept"] = static_cast<double>(pairs);
  state.counters["cpus"] = UsableCpuCount();
}

void BM_Relatives2000x10Loci(benchmark::State& state) {
  static const RelativeInputs in = MakeInputs(10, 10);
  Run(state, in);
}
BENCHMARK(BM_Relatives2000x10Loci)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Relatives2000x500Snps(benchmark::State& state) {
  static const RelativeInputs in = MakeInputs(500, 2);
  Run(state, in);
}
BENCHMARK(BM_Relatives2000x500Snps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tav::bench

BENCHMARK_MAIN();
