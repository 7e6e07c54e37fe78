// 1,000 independent posterior samples of a simulated population of 20,000
// with every statistic selected and the files written, the buffer of the
// designed size (100). The sampler runs on one thread; the lists before it
// and the statistics files on range(1) threads: 0 (every CPU, a job's
// default) unless --threads=N is given. Peak memory is the whole process's,
// so one run per process: population, lists, buffer; listsPeakMiB the peak
// once the lists are built. --individuals=N samples a population of N
// instead (500: the size where starting threads must not cost more than they
// bring).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "bench_population.h"
#include "core/files.h"
#include "sampling/sampling.h"

namespace {

void BM_SampleIndependentPosterior(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(1));
  tav::bench::Population p = tav::bench::MakePopulation(static_cast<int>(state.range(0)));
  const tav::LikListList lists = tav::bench::JobLists(p, false, threads);
  state.counters["listsPeakMiB"] = tav::bench::PeakMemoryMiB();
  int64_t entries = 0;
  for (int i = 1; i <= tav::Count(lists); ++i) entries += tav::Count(lists[i].pairs);
  state.counters["entries"] = static_cast<double>(entries);
  if (::chdir(tav::bench::BenchDirectory().c_str()) != 0) state.SkipWithError("no directory");
  for (auto _ : state) tav::bench::SampleWithEveryStatistic(lists, p.reference, p.demographic, threads, "BENCH");
  state.counters["peakMiB"] = tav::bench::PeakMemoryMiB();
}
}  // namespace

// --threads=N (taken out before the benchmark library reads the flags).
int main(int argc, char** argv) {
  int threads = 0;
  int individuals = 20000;
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--threads=", 0) == 0) threads = std::stoi(arg.substr(10));
    else if (arg.rfind("--individuals=", 0) == 0) individuals = std::stoi(arg.substr(14));
    else argv[kept++] = argv[k];
  }
  argc = kept;
  // range(0): individuals; range(1): threads.
  benchmark::RegisterBenchmark("BM_SampleIndependentPosterior", BM_SampleIndependentPosterior)
      ->Args({individuals, threads})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
