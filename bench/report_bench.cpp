// The job report of 2,000 individuals at 10 loci after a single-estimate job
// (the relationship likelihoods included, computed once per job as the
// command does). Target: under 1 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "bench_state.h"
#include "path_front_end.h"

namespace {

void BM_SaveReport2000(benchmark::State& bench) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavolin-report-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  tav::AppState state = tav::bench::SimulatedJobState(2000, 10);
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
