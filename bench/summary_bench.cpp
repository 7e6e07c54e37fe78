// The parent-assignment summary of 1,000 samples of 2,000 individuals: four
// million lines of the complete-pedigree file read back.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "bench_population.h"
#include "core/files.h"
#include "core/text.h"
#include "job/job.h"

namespace {

// Writes the file the benchmark reads back: for every sample, two lines per individual, parent1
// then parent2, so 1,000 samples of 2,000 individuals give 4,000,000 lines. It uses a relative
// name, so the working directory must be set first.
void WriteCompletePedigrees(const tav::bench::Population& p, int samples) {
  tav::UniformGenerator g;
  tav::TextFileWriter f("SUMMARY_COM.txt", tav::TextFileWriter::Mode::Truncate);
  const int n = p.recoded.individuals;
  for (int s = 1; s <= samples; ++s)
    for (int i = 1; i <= n; ++i) {
      // the reference parents most of the time, a founder otherwise
      const bool founder = g.Draw() < 0.2;
      // One draw decides both lines, so a founder gets 0 twice. A reference parent index of 0 or
      // less falls back to individual 1.
      f.WriteLine(
          tav::IntToStr(founder ? 0 : p.demographic.ids[p.reference[i].parent1 > 0 ? p.reference[i].parent1 : 1]));
      f.WriteLine(
          tav::IntToStr(founder ? 0 : p.demographic.ids[p.reference[i].parent2 > 0 ? p.reference[i].parent2 : 1]));
    }
  f.Close();
}

void BM_WriteParentAssignmentSummary(benchmark::State& state) {
  const tav::bench::Population p = tav::bench::MakePopulation();
  if (::chdir(tav::bench::BenchDirectory().c_str()) != 0) state.SkipWithError("no directory");
  WriteCompletePedigrees(p, 1000);
  // The population and the file are made outside the timed loop; a new memo per pass keeps lines
  // from piling up.
  for (auto _ : state) {
    tav::Memo memo;
    tav::WriteParentAssignmentSummary("SUMMARY", p.recoded.individuals, 1000, memo, {});
    benchmark::DoNotOptimize(memo);
  }
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}
BENCHMARK(BM_WriteParentAssignmentSummary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
