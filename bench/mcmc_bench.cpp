// The pedigree sampler at the designed options (10,000 blocks = ten million
// transitions, 100 burn-in blocks, 1,000 samples) on the lists a job makes of
// a simulated population (bench_population.h: 10 loci, ages 1..4 years apart,
// sex data, one tolerated error), for each model/prior combination the
// sampler serves, at 500 and 20,000 individuals. The chain runs on one core.
// Counters: transitions per second, the share of accepted proposals, heap
// allocations during a run (they do not grow with the number of blocks), the
// samples recorded, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

#include "bench_population.h"
#include "sampling/mcmc.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The pair above allocates with malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tav;

struct Problem {
  bench::Population population;
  LikListList lists;
};

// One problem per size, made on first use and kept for every benchmark.
const Problem& SharedProblem(int n) {
  static std::map<int, Problem> problems;
  auto at = problems.find(n);
  if (at == problems.end()) {
    Problem p{bench::MakePopulation(n), {}};
    p.lists = bench::JobLists(p.population, true, 4);
    at = problems.emplace(n, std::move(p)).first;
  }
  return at->second;
}

void BM_PedigreeMCMC(benchmark::State& state, ModelType model, PriorType prior) {
  const Problem& p = SharedProblem(static_cast<int>(state.range(0)));
  MCMCSettings settings;
  settings.model = model;
  settings.prior = prior;
  settings.totalBlocks = static_cast<int32_t>(state.range(1));
  settings.burnInBlocks = 100;
  settings.sampleCount = 1000;
  long long transitions = 0;
  long long accepted = 0;
  long long allocations = 0;
  long long recorded = 0;
  for (auto _ : state) {
    UniformGenerator generator;
    const long long before = g_allocations.load();
    const MCMCResult result = RunPedigreeMCMC(p.lists, p.population.recoded, p.population.freq, settings, generator,
                                              [&recorded](const PedigreeType&, double) { ++recorded; }, {});
    allocations = g_allocations.load() - before;
    transitions += result.transitions;
    accepted += result.acceptedTransitions;
    benchmark::DoNotOptimize(result);
  }
  state.counters["transitions_per_second"] =
      benchmark::Counter(static_cast<double>(transitions), benchmark::Counter::kIsRate);
  state.counters["accepted"] = static_cast<double>(accepted) / static_cast<double>(transitions);
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["samples"] = static_cast<double>(recorded) / static_cast<double>(state.iterations());
  state.counters["peakMiB"] = bench::PeakMemoryMiB();
  long long entries = 0;
  for (int i = 1; i <= Count(p.lists); ++i) entries += Count(p.lists[i].pairs);
  state.counters["entries"] = static_cast<double>(entries);
}

BENCHMARK_CAPTURE(BM_PedigreeMCMC, MDLBlockCode, ModelType::MDL, PriorType::BlockCode)
    ->Args({500, 1000})
    ->Args({500, 10000})
    ->Args({20000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PedigreeMCMC, LikelihoodBlockCode, ModelType::Likelihood, PriorType::BlockCode)
    ->Args({500, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PedigreeMCMC, MDLUniform, ModelType::MDL, PriorType::Uniform)
    ->Args({500, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PedigreeMCMC, MDLEdgeCode, ModelType::MDL, PriorType::EdgeCode)
    ->Args({500, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
