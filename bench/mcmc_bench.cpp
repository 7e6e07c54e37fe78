// The pedigree sampler at the designed options (10,000 blocks = ten million
// transitions, 100 burn-in blocks, 1,000 samples) on 500 individuals at 10
// loci, for each model/prior combination the sampler serves. Candidate lists
// are made here, random but the same every run: five cohorts of 100, each
// individual of cohorts 2..5 with 8 candidate parents from the cohort before
// and every pair of them. The "allocations" counter counts heap allocations
// during a run; it does not grow with the number of blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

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

constexpr int32_t kIndividuals = 500;
constexpr int32_t kCohort = 100;
constexpr int32_t kLoci = 10;
constexpr int32_t kAlleles = 10;
constexpr int32_t kCandidates = 8;

struct Problem {
  LikListList lists;
  dna_type genotypes;
  frequency_list frequencies;
};

void AddEntry(LikList& list, ParentPair pair, double logLik, double logChoices, double codeLength) {
  Append(list.pairs, pair);
  Append(list.logLik, logLik);
  Append(list.adjustedLogLik, logLik - logChoices);
  Append(list.logChoices, logChoices);
  Append(list.codeLength, codeLength);
}

// Entries sorted by adjustedLogLik, largest first, as the job hands them over.
void SortByAdjusted(LikList& list) {
  std::vector<int> order(list.pairs.size() - 1);
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k) + 1;
  std::stable_sort(order.begin(), order.end(),
                   [&list](int a, int b) { return list.adjustedLogLik[a] > list.adjustedLogLik[b]; });
  LikList sorted;
  for (int k : order) {
    AddEntry(sorted, list.pairs[k], list.logLik[k], list.logChoices[k], list.codeLength[k]);
  }
  list = sorted;
}

Problem MakeProblem() {
  Problem p;
  UniformGenerator g{12345};
  auto draw = [&g](int32_t k) { return static_cast<int32_t>(g.Draw() * k); };
  p.frequencies = NewArray<frequency_list>(kLoci);
  for (int32_t l = 1; l <= kLoci; ++l) p.frequencies[l] = RealArray(kAlleles + 1, 1.0 / kAlleles);
  p.genotypes = {kIndividuals, kLoci, dna_table(kIndividuals + 1, IntegerArray(2 * kLoci + 1))};
  for (int32_t i = 1; i <= kIndividuals; ++i) {
    for (int32_t a = 1; a <= 2 * kLoci; ++a) p.genotypes.genotypes[i][a] = 1 + draw(kAlleles);
  }
  p.lists = NewArray<LikListList>(kIndividuals);
  const double singleChoices = std::log2(static_cast<double>(kCohort));
  const double pairChoices = std::log2(kCohort * (kCohort - 1) / 2.0);
  for (int32_t i = 1; i <= kIndividuals; ++i) {
    LikList& list = p.lists[i];
    AddEntry(list, {0, 0}, -40 - 10 * g.Draw(), 0, 0);
    const int32_t cohort = (i - 1) / kCohort;
    if (cohort == 0) continue;
    std::vector<int32_t> parents;
    while (static_cast<int32_t>(parents.size()) < kCandidates) {
      const int32_t u = (cohort - 1) * kCohort + 1 + draw(kCohort);
      if (std::find(parents.begin(), parents.end(), u) == parents.end()) parents.push_back(u);
    }
    std::sort(parents.begin(), parents.end());
    for (int32_t u : parents) AddEntry(list, {u, 0}, -30 - 10 * g.Draw(), singleChoices, 20 + 10 * g.Draw());
    for (size_t a = 0; a < parents.size(); ++a) {
      for (size_t b = a + 1; b < parents.size(); ++b) {
        AddEntry(list, {parents[a], parents[b]}, -20 - 10 * g.Draw(), pairChoices, 30 + 10 * g.Draw());
      }
    }
    SortByAdjusted(list);
  }
  return p;
}

const Problem& SharedProblem() {
  static const Problem problem = MakeProblem();
  return problem;
}

void BM_PedigreeMCMC(benchmark::State& state, ModelType model, PriorType prior) {
  const Problem& p = SharedProblem();
  MCMCSettings settings;
  settings.model = model;
  settings.prior = prior;
  settings.totalBlocks = static_cast<int32_t>(state.range(0));
  settings.burnInBlocks = 100;
  settings.sampleCount = 1000;
  long long transitions = 0;
  long long accepted = 0;
  long long allocations = 0;
  long long recorded = 0;
  for (auto _ : state) {
    UniformGenerator generator;
    const long long before = g_allocations.load();
    const MCMCResult result = RunPedigreeMCMC(
        p.lists, p.genotypes, p.frequencies, settings, generator,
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
}

BENCHMARK_CAPTURE(BM_PedigreeMCMC, LikelihoodBlockCode, ModelType::Likelihood, PriorType::BlockCode)
    ->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PedigreeMCMC, MDLUniform, ModelType::MDL, PriorType::Uniform)
    ->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PedigreeMCMC, MDLEdgeCode, ModelType::MDL, PriorType::EdgeCode)
    ->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PedigreeMCMC, MDLBlockCode, ModelType::MDL, PriorType::BlockCode)
    ->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
