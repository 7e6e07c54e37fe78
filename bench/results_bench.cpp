// The result tables of a job of 20,000 individuals and 1,000 samples: the
// counting of the pairs while the samples are recorded, the table rows, and
// the three files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "results_data.h"

namespace tav::bench {
namespace {

const ResultsData& Data() {
  static const ResultsData data = MakeResultsData();
  return data;
}

void BM_CountPairsOfTheSamples(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CountSamples(Data()).Samples());
}
BENCHMARK(BM_CountPairsOfTheSamples)->Unit(benchmark::kMillisecond);

void BM_ComputeResultTable(benchmark::State& state) {
  const PairTally tally = CountSamples(Data());
  for (auto _ : state) benchmark::DoNotOptimize(MakeResultTable(Data(), tally).rows.size());
}
BENCHMARK(BM_ComputeResultTable)->Unit(benchmark::kMillisecond);

void BM_WriteResultTables(benchmark::State& state) {
  const PairTally tally = CountSamples(Data());
  const ResultTable table = MakeResultTable(Data(), tally);
  const auto dir = std::filesystem::temp_directory_path() / ("tavolin-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string job = (dir / "BENCH").string();
  for (auto _ : state) benchmark::DoNotOptimize(WriteResultTables(table, job).size());
  state.counters["pedigree_csv_bytes"] = static_cast<double>(std::filesystem::file_size(job + "_pedigree.csv"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteResultTables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tav::bench

BENCHMARK_MAIN();
