// Candidate lists of simulated populations at 10 loci, age window 1 to 4, sex
// data and one tolerated error, on one thread and on every CPU the process
// may use (argument 0); and the single estimate of 20,000 individuals: the
// lists sorted as a job sorts them and the best entry of each summed.
#include <benchmark/benchmark.h>

#include "bench_population.h"

namespace {

const tav::bench::Population& Population(int n) {
  static const tav::bench::Population small = tav::bench::MakePopulation(2000);
  static const tav::bench::Population large = tav::bench::MakePopulation(20000);
  return n == 2000 ? small : large;
}

void CountEntries(benchmark::State& state, const tav::LikListList& lists) {
  int64_t entries = 0;
  for (int i = 1; i <= tav::Count(lists); ++i) entries += tav::Count(lists[i].pairs);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["threads"] = tav::ThreadCount(static_cast<int>(state.range(1)), tav::Count(lists));
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}

// range(0): individuals; range(1): threads (0 = all).
void BM_BuildCandidateLists(benchmark::State& state) {
  const tav::bench::Population& p = Population(static_cast<int>(state.range(0)));
  const tav::CandidateOptions options = tav::bench::OneError(static_cast<int>(state.range(1)));
  tav::LikListList lists;
  for (auto _ : state) {
    tav::BuildCandidateLists(lists, p.recoded, p.demographic, true, p.freq, options);
    benchmark::DoNotOptimize(lists);
  }
  CountEntries(state, lists);
}
BENCHMARK(BM_BuildCandidateLists)
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SingleEstimate(benchmark::State& state) {
  const tav::bench::Population& p = Population(static_cast<int>(state.range(0)));
  tav::LikListList lists;
  double score = 0;
  for (auto _ : state) {
    lists = tav::bench::JobLists(p, false, static_cast<int>(state.range(1)));
    score = 0;
    for (int i = 1; i <= tav::Count(lists); ++i) score += lists[i].logLik[1];
    benchmark::DoNotOptimize(score);
  }
  CountEntries(state, lists);
}
BENCHMARK(BM_SingleEstimate)->Args({20000, 1})->Args({20000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
