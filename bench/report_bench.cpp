// The job report of 2,000 individuals at 10 loci after a single-estimate job
// (the relationship likelihoods included, computed once per job as the
// command does). Target: under 1 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "bench_population.h"
#include "core/text.h"
#include "path_front_end.h"
#include "state/state.h"

namespace {

void BM_SaveReport2000(benchmark::State& bench) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavolin-report-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  tav::AppState state;
  tav::StartUp(state);
  tav::DemographicObj demographic;
  tav::UniformGenerator g{2024};
  const int n = 2000;
  const tav::PedigreeType pedigree = tav::bench::MakeCohortPedigree(n, 8, demographic, g);
  state.data.Resize(6, n + 1);
  for (int i = 1; i <= n; ++i) {
    state.data.SetCell(1, i, tav::IntToStr(demographic.ids[i]));
    state.data.SetCell(2, i, tav::IntToStr(pedigree[i].parent1));
    state.data.SetCell(3, i, tav::IntToStr(pedigree[i].parent2));
    state.data.SetCell(4, i, tav::IntToStr(demographic.ages[i]));
    state.data.SetCell(5, i, demographic.sexes[i] == 2 ? "m" : "f");
  }
  state.layout.recordCount = tav::IntToStr(n);
  state.layout.usePedigree = true;
  state.layout.pedigreeColumn = "2";
  state.layout.useAge = true;
  state.layout.ageColumn = "4";
  state.layout.useSex = true;
  state.layout.sexColumn = "5";
  state.frequencyLayout.syntheticLoci = "10";
  state.frequencyLayout.syntheticDistribution = tav::SyntheticDistribution::Zipf;
  tav::AddSyntheticFrequencies(state);
  tav::SimulateGeneticData(state);
  state.job.inference = tav::InferenceType::SingleEstimate;
  state.job.ageDifferenceMax = tav::IntToStr(tav::bench::kOldestParent);
  state.job.useSexData = true;
  tav::SuggestErrorTolerance(state);
  tav::bench::PathFrontEnd frontEnd("");
  tav::Button1Click(state, frontEnd);
  size_t bytes = 0;
  for (auto _ : bench) {
    state.relatives.reset();  // each report as the first after its job
    tav::SaveReport(state, "BENCH_report.html");
    bytes = std::filesystem::file_size("BENCH_report.html");
  }
  bench.counters["report_bytes"] = static_cast<double>(bytes);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveReport2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
