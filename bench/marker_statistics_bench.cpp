// Marker statistics and the SNP checks of Check Data on a packed panel of
// 5,000 individuals x 30,000 SNPs (1 % missing, ten samples typed twice),
// on every core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_population.h"
#include "core/generator.h"
#include "formats/formats.h"
#include "results/results.h"

namespace {

constexpr int kIndividuals = 5000;
constexpr int kSnps = 30000;

// The fixed seed makes each run measure the same panel. Genotypes are drawn SNP by SNP, and the
// repeated samples are filled in at the end of each SNP, once individuals 1 to 10 have their codes
// for it.
std::shared_ptr<const tav::PackedGenotypes> MakePanel() {
  auto panel = std::make_shared<tav::PackedGenotypes>(kIndividuals, kSnps);
  tav::UniformGenerator g{12345};
  for (int l = 1; l <= kSnps; ++l) {
    // Allele frequency between 0.05 and 0.95, so no SNP is drawn from a fixed allele.
    const double p = 0.05 + 0.9 * g.Draw();
    for (int i = 1; i <= kIndividuals; ++i) {
      // A skipped cell keeps the code the store was constructed with.
      if (g.Draw() < 0.01) continue;
      // Two independent draws give 0, 1 or 2 copies, in Hardy-Weinberg proportions.
      panel->Set(i, l, static_cast<uint8_t>((g.Draw() < p) + (g.Draw() < p)));
    }
    // Samples 4991..5000 are 1..10 again, with 1 % of their genotypes miscalled.
    for (int i = kIndividuals - 9; i <= kIndividuals; ++i) {
      // The offset is 4990: 4991 reads individual 1 and 5000 reads 10. The codes drawn above for
      // these ten are overwritten.
      const uint8_t code = panel->Get(i - (kIndividuals - 10), l);
      // A miscall moves to the next code, 0 to 1, 1 to 2, 2 to 0, so it always differs from the
      // source. A missing source stays missing.
      panel->Set(i, l, g.Draw() < 0.01 && code != tav::kMissingGenotype ? static_cast<uint8_t>((code + 1) % 3) : code);
    }
  }
  return panel;
}

// The panel is built on the first call and shared by the later ones through the pointer. Callers
// fetch it before their timed loop, which keeps the simulation out of the measurement.
tav::dna_type Panel() {
  static const std::shared_ptr<const tav::PackedGenotypes> panel = MakePanel();
  tav::dna_type d;
  d.individuals = kIndividuals;
  d.loci = kSnps;
  d.packed = panel;
  return d;
}

void BM_MarkerStatistics(benchmark::State& state) {
  const tav::dna_type d = Panel();
  for (auto _ : state) {
    tav::MarkerTable t = tav::ComputeMarkerStatistics(d, -1, {}, 0);
    benchmark::DoNotOptimize(t);
  }
  // This is the peak of the whole process, so it includes building the panel and any benchmark run
  // earlier.
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}
BENCHMARK(BM_MarkerStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnpChecks(benchmark::State& state) {
  const tav::dna_type d = Panel();
  size_t warnings = 0;
  for (auto _ : state) {
    const tav::StringArray w = tav::CheckSnpData(d, -1, {}, {}, 0);
    warnings = w.size();
    benchmark::DoNotOptimize(w);
  }
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}
BENCHMARK(BM_SnpChecks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every individual after the first 100 assigned to the parents 1 and 2.
void BM_LocusMismatches(benchmark::State& state) {
  const tav::dna_type d = Panel();
  tav::ResultTable table;
  // Rows are indexed from 1 like the individuals, hence the extra slot.
  table.rows.resize(kIndividuals + 1);
  for (int i = 101; i <= kIndividuals; ++i) {
    table.rows[static_cast<size_t>(i)].assigned = {1, 2};
    table.rows[static_cast<size_t>(i)].pairFrequency = 1.0;
  }
  for (auto _ : state) {
    tav::LocusMismatches m = tav::ComputeLocusMismatches(table, d, -1, tav::kConfidentAssignment, 0);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LocusMismatches)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
