// SNP panels held packed (2 bits a genotype, as the store holds them):
// 2,000 x 500 up to 5,000 x 30,000, 20,000 x 1,000 and 50,000 x 500 SNPs, in 10 yearly cohorts, each
// parent 1 to 4 years older and unknown with probability 0.2, genotypes
// dropped from allele frequencies uniform in 0.05..0.5, then 0.5 % dropouts
// at heterozygotes and 0.5 % miscalled alleles; frequencies estimated from
// the data; the suggested tolerance. One benchmark per process (peak memory
// is the process's): pick it with --benchmark_filter.
//  - BM_SnpSingleEstimate/N/L/T: candidate lists, sorted, the best entry of
//    each, the result tables by ID written; on T threads (0: every CPU).
//  - BM_SnpSingleEstimateRows/N/L/T: the same from allele rows scored as
//    before the panel screen (screenPanels off), for the figure beside it.
//  - BM_SnpIndependentSampler/N/L/T: the lists, then 1,000 independent
//    posterior samples with every statistic and the files written.
// Counters: exact (the share of individuals whose best pair is the true
// one), entries, threads, peakMiB, storeMiB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "bench_population.h"
#include "core/files.h"
#include "job/job.h"
#include "results/results.h"
#include "sampling/sampling.h"

namespace {

struct SnpPopulation {
  tav::dna_type genotypes;  // packed, no rows
  tav::DemographicObj demographic;
  tav::PedigreeType reference;
  tav::frequency_list freq;
};

SnpPopulation MakeSnpPopulation(int n, int loci) {
  SnpPopulation p;
  tav::UniformGenerator g;
  p.reference = tav::bench::MakeCohortPedigree(n, 10, p.demographic, g);
  std::vector<double> q(static_cast<size_t>(loci) + 1);
  for (int l = 1; l <= loci; ++l) q[static_cast<size_t>(l)] = 0.05 + 0.45 * g.Draw();
  // True alleles (bit 0 from parent 1, bit 1 from parent 2; set: allele 2),
  // 2 bits each, freed before the benchmark runs.
  tav::PackedGenotypes truth(n, loci);
  auto packed = std::make_shared<tav::PackedGenotypes>(n, loci);
  std::vector<int64_t> seconds(static_cast<size_t>(loci) + 1, 0), typed(static_cast<size_t>(loci) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const tav::ParentPair parents = p.reference[i];
    for (int l = 1; l <= loci; ++l) {
      auto transmit = [&](int parent) -> uint8_t {
        const double u = g.Draw();
        if (parent <= 0) return u < q[static_cast<size_t>(l)];
        const uint8_t t = truth.Get(parent, l);
        return u < 0.5 ? (t & 1u) : (t >> 1);
      };
      const uint8_t a = transmit(parents.parent1), b = transmit(parents.parent2);
      truth.Set(i, l, static_cast<uint8_t>(a | (b << 1)));
      int x = a, y = b;
      if (x != y && g.Draw() < 0.005) x = y = g.Draw() < 0.5 ? x : y;
      if (g.Draw() < 0.005) x = 1 - x;
      if (g.Draw() < 0.005) y = 1 - y;
      packed->Set(i, l, static_cast<uint8_t>(x + y));
      seconds[static_cast<size_t>(l)] += x + y;
      typed[static_cast<size_t>(l)] += 2;
    }
  }
  p.genotypes.individuals = n;
  p.genotypes.loci = loci;
  p.genotypes.packed = packed;
  p.freq.assign(static_cast<size_t>(loci) + 1, tav::RealArray());
  for (int l = 1; l <= loci; ++l) {
    const double f2 = static_cast<double>(seconds[static_cast<size_t>(l)]) /
                      static_cast<double>(typed[static_cast<size_t>(l)]);
    p.freq[static_cast<size_t>(l)] = f2 > 0 ? tav::RealArray{0, 1 - f2, f2} : tav::RealArray{0, 1.0};
  }
  return p;
}

tav::CandidateOptions SuggestedOptions(int loci, int threads) {
  const tav::ToleranceSuggestion s = tav::SuggestTolerance(loci, 0.005, 0.005);
  tav::CandidateOptions o;
  o.errors = tav::ErrorSettings{s.maxDropout, s.maxMiscall, s.maxCombined, 0.005, 0.005};
  o.threads = threads;
  return o;
}

void Count(benchmark::State& state, const SnpPopulation& p, const tav::LikListList& lists) {
  int64_t entries = 0, exact = 0;
  for (int i = 1; i <= tav::Count(lists); ++i) {
    entries += tav::Count(lists[i].pairs);
    const tav::ParentPair best = lists[i].pairs[1], truth = p.reference[i];
    exact += (best.parent1 == truth.parent1 && best.parent2 == truth.parent2) ||
             (best.parent1 == truth.parent2 && best.parent2 == truth.parent1);
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["exact"] = static_cast<double>(exact) / tav::Count(lists);
  state.counters["threads"] = tav::ThreadCount(static_cast<int>(state.range(2)), tav::Count(lists));
  state.counters["storeMiB"] = static_cast<double>(p.genotypes.packed->Bytes()) / (1 << 20);
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}

// The single estimate as a job makes it, with the result tables by ID.
void SingleEstimate(benchmark::State& state, bool rows) {
  SnpPopulation p = MakeSnpPopulation(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  tav::dna_type genotypes = p.genotypes;
  if (rows) {
    genotypes.genotypes = tav::UnpackedRows(p.genotypes);
    genotypes.packed.reset();
  }
  tav::CandidateOptions options = SuggestedOptions(p.genotypes.loci, static_cast<int>(state.range(2)));
  options.screenPanels = !rows;
  if (::chdir(tav::bench::BenchDirectory().c_str()) != 0) state.SkipWithError("no directory");
  tav::LikListList lists;
  for (auto _ : state) {
    tav::BuildCandidateLists(lists, genotypes, p.demographic, true, p.freq, options);
    const int n = tav::Count(lists);
    tav::PedigreeType pedigree(lists.size());
    for (int i = 1; i <= n; ++i) {
      tav::SortCandidateList(lists[i], false);
      pedigree[i] = lists[i].pairs[1];
    }
    tav::PairTally tally(n);
    tally.Add(pedigree);
    tav::StringArray names = tav::NewArray<tav::StringArray>(n);
    for (int i = 1; i <= n; ++i) names[i] = std::to_string(p.demographic.ids[i]);
    const tav::ResultInputs in{tally, lists, genotypes, p.demographic, true, names, nullptr};
    const tav::ResultTable table = tav::ComputeResultTable(in);
    tav::WriteResultTables(table, "SNPSINGLE");
  }
  Count(state, p, lists);
}

void BM_SnpSingleEstimate(benchmark::State& state) { SingleEstimate(state, false); }
void BM_SnpSingleEstimateRows(benchmark::State& state) { SingleEstimate(state, true); }

void BM_SnpIndependentSampler(benchmark::State& state) {
  SnpPopulation p = MakeSnpPopulation(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int threads = static_cast<int>(state.range(2));
  tav::LikListList lists;
  tav::BuildCandidateLists(lists, p.genotypes, p.demographic, true, p.freq,
                           SuggestedOptions(p.genotypes.loci, threads));
  for (int i = 1; i <= tav::Count(lists); ++i) tav::SortCandidateList(lists[i], false);
  if (::chdir(tav::bench::BenchDirectory().c_str()) != 0) state.SkipWithError("no directory");
  for (auto _ : state) tav::bench::SampleWithEveryStatistic(lists, p.reference, p.demographic, threads, "SNPBENCH");
  Count(state, p, lists);
}

// range: individuals, SNPs, threads (0: every CPU).
void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [n, loci] : {std::pair{2000, 500}, {2000, 5000}, {5000, 30000}, {20000, 1000}, {50000, 500}})
    for (const int threads : {1, 0}) b->Args({n, loci, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
BENCHMARK(BM_SnpSingleEstimate)->Apply(Sizes);
BENCHMARK(BM_SnpSingleEstimateRows)->Apply(Sizes);
BENCHMARK(BM_SnpIndependentSampler)
    ->Args({5000, 30000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
