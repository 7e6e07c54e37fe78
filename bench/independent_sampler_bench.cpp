// 1,000 independent posterior samples of the 2,000 individuals with every
// statistic selected, the files written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "bench_population.h"
#include "core/files.h"
#include "sampling/sampling.h"

namespace {

void BM_SampleIndependentPosterior(benchmark::State& state) {
  const tav::bench::Population p = tav::bench::MakePopulation();
  tav::LikListList lists;
  tav::BuildCandidateLists(lists, p.transmission, p.recoded, p.demographic, false, p.freq, tav::bench::OneMiscall(0));
  if (::chdir(tav::bench::BenchDirectory().c_str()) != 0) state.SkipWithError("no directory");
  const int n = tav::Count(lists);
  for (auto _ : state) {
    tav::TraceObj trace;
    trace.jobName = "BENCH";
    trace.statistics = tav::StatisticFlags{true, true, true, false, true, true, true};
    trace.referencePedigree = p.reference;
    trace.outputList = tav::NewArray<tav::IntegerArray>(n);
    for (int i = 1; i <= n; ++i) trace.outputList[i] = i;
    trace.sampleCount = 1000;
    for (const char* code : {"FIT", "DES", "OFF", "DIS", "COM", "SCO"}) {
      tav::TextFileWriter f(std::string("BENCH_") + code + ".txt", tav::TextFileWriter::Mode::Truncate);
      f.Close();
    }
    tav::UniformGenerator generator;
    tav::SampleIndependentPosterior(lists, trace, false, p.demographic, generator, {});
    tav::WriteStatisticsFiles(trace, p.demographic);
  }
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}
BENCHMARK(BM_SampleIndependentPosterior)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
