// A simulation study of 20 replicates of 500 individuals at 10 loci (1%
// dropouts and 1% miscalls simulated, the suggested tolerance) with the single
// estimate, on all cores and on one core (time per replicate = time / 20).
#include <benchmark/benchmark.h>

#include "bench_state.h"

namespace {

void BM_Study20x500x10(benchmark::State& bench) {
  const tav::AppState state = tav::bench::SimulatedJobState(500, 10);
  tav::StudyInputs in = tav::ReadStudyInputs(state, {"20", "", ""});
  in.threads = static_cast<int>(bench.range(0));
  double right = 0;
  for (auto _ : bench) {
    const std::vector<tav::ReplicateScore> scores = tav::RunStudyReplicates(in);
    right = static_cast<double>(scores[0].exactlyRight) / static_cast<double>(scores[0].individuals);
  }
  bench.counters["replicate1_right"] = right;
}
// 0: every core; 1: one core.
BENCHMARK(BM_Study20x500x10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
