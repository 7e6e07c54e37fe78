// Candidate lists of 2,000 individuals at 10 loci, age window 1 to 4, one
// miscall tolerated, on 1 and on several threads.
#include <benchmark/benchmark.h>

#include "bench_population.h"

namespace {

void BuildRepeatedly(benchmark::State& state, const tav::bench::Population& p) {
  const tav::CandidateOptions options = tav::bench::OneMiscall(static_cast<int>(state.range(0)));
  int64_t entries = 0;
  for (auto _ : state) {
    tav::LikListList lists;
    tav::BuildCandidateLists(lists, p.transmission, p.recoded, p.demographic, false, p.freq, options);
    entries = 0;
    for (int i = 1; i <= tav::Count(lists); ++i) entries += tav::Count(lists[i].pairs);
    benchmark::DoNotOptimize(lists);
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}

void BM_BuildCandidateLists(benchmark::State& state) { BuildRepeatedly(state, tav::bench::MakePopulation()); }
BENCHMARK(BM_BuildCandidateLists)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with 4 alleles per locus: many more singles pass one miscall, so
// the pairs dominate.
void BM_BuildCandidateListsFewAlleles(benchmark::State& state) {
  BuildRepeatedly(state, tav::bench::MakePopulation(2000, 10, 4));
}
BENCHMARK(BM_BuildCandidateListsFewAlleles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
