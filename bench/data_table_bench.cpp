// Loading and saving a data table of 10,000 records x 50 columns (about 3 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "path_front_end.h"
#include "state/state.h"

namespace {

using tav::bench::PathFrontEnd;

std::string TablePath() {
  // The lambda runs on the first call only, so both benchmarks share one file per process; its
  // stream closes when the lambda returns, before the path is handed out.
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "tavolin-bench-table.dat").string();
    // Binary mode keeps the line ends exactly as written below.
    std::ofstream out(p, std::ios::binary);
    tav::UniformGenerator g;
    for (int r = 1; r <= 10000; ++r) {
      // The cast drops the fraction: a draw of 0.25 gives 100 + 50 = 150.
      for (int c = 1; c <= 50; ++c) out << (c > 1 ? " " : "") << 100 + static_cast<int>(g.Draw() * 200);
      out << "\r\n";
    }
    return p;
  }();
  return path;
}

void BM_LoadDataTable(benchmark::State& st) {
  PathFrontEnd fe(TablePath());
  tav::AppState state;
  for (auto _ : st) tav::LoadDataTableFile(state, fe);
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(std::filesystem::file_size(TablePath())));
}
BENCHMARK(BM_LoadDataTable)->Unit(benchmark::kMillisecond);

void BM_SaveDataGrid(benchmark::State& st) {
  PathFrontEnd in(TablePath());
  tav::AppState state;
  // Loaded before the loop, so only the saving is timed; each pass writes to the same path.
  tav::LoadDataTableFile(state, in);
  PathFrontEnd out((std::filesystem::temp_directory_path() / "tavolin-bench-saved.dat").string());
  for (auto _ : st) tav::SaveDataGrid(state, out);
}
BENCHMARK(BM_SaveDataGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
