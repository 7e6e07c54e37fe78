// Import Data and Check Data on a CSV of 50,000 records x 40 loci (two
// columns a locus), with text IDs, dam and sire by name, birth years, M/F
// sexes and NA for 1% of the alleles: about 16 MB.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "path_front_end.h"
#include "state/state.h"

namespace {

constexpr int kRecords = 50000;
constexpr int kLoci = 40;

using tav::bench::PathFrontEnd;

std::string CsvPath() {
  // Written once per process, on the first call, which both benchmarks make before their timed
  // loops.
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "tavolin-bench-import.csv").string();
    std::ofstream out(p, std::ios::binary);
    tav::UniformGenerator g;
    out << "id,dam,sire,birth_year,sex";
    for (int l = 1; l <= kLoci; ++l) out << ",Loc" << l << "_a,Loc" << l << "_b";
    out << "\r\n";
    for (int r = 1; r <= kRecords; ++r) {
      // Integer division starts a new year every 2,500 records: record 2499 gets 2000, record 2500
      // gets 2001, and record 50000 alone gets 2020.
      const int year = 2000 + r * 20 / kRecords;
      out << "F" << r << ',';
      // Parents are at least 2,500 records back and so born at least a year earlier: record 2501
      // can only name F1, and record 5000 (2002) names F1 to F2500 (2001 at the latest). The first
      // 2,500 records leave both fields empty.
      if (r > 2500) out << "F" << 1 + static_cast<int>(g.Draw() * (r - 2500));
      out << ',';
      if (r > 2500) out << "F" << 1 + static_cast<int>(g.Draw() * (r - 2500));
      out << ',' << year << ',' << (g.Draw() < 0.5 ? 'M' : 'F');
      for (int a = 0; a < 2 * kLoci; ++a) {
        // A known allele takes a second draw: 0.5 gives 100 + 2 * 6 = 112, so the labels are even.
        if (g.Draw() < 0.01) out << ",NA";
        else out << ',' << 100 + 2 * static_cast<int>(g.Draw() * 12);
      }
      out << "\r\n";
    }
    return p;
  }();
  return path;
}

void BM_ImportCsv(benchmark::State& st) {
  PathFrontEnd fe(CsvPath());
  tav::AppState state;
  for (auto _ : st) tav::ImportDataFile(state, fe, {});
  st.counters["records"] = static_cast<double>(tav::StrToInt(state.layout.recordCount));
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(std::filesystem::file_size(CsvPath())));
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckData(benchmark::State& st) {
  PathFrontEnd fe(CsvPath());
  tav::AppState state;
  // Imported once outside the loop, so the timing covers the check alone.
  tav::ImportDataFile(state, fe, {});
  size_t problems = 0;
  for (auto _ : st) problems = tav::CheckDataTable(state).size();
  st.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_CheckData)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
