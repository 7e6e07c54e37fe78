// A simulation study of 20 replicates of 500 individuals at 10 loci (1%
// dropouts and 1% miscalls simulated, the suggested tolerance) with the single
// estimate, on all cores and on one core (time per replicate = time / 20).
#include <benchmark/benchmark.h>

#include "bench_population.h"
#include "core/text.h"
#include "state/state.h"

namespace {

tav::AppState StudyState(int individuals, int loci) {
  tav::AppState state;
  tav::DemographicObj demographic;
  tav::UniformGenerator g{2024};
  // Cohorts take 500 / 8 = 62 records each, and the last takes the remaining 66. The fixed seed
  // gives the same pedigree on each run.
  const tav::PedigreeType pedigree = tav::bench::MakeCohortPedigree(individuals, 8, demographic, g);
  state.data.Resize(6, individuals + 1);
  for (int i = 1; i <= individuals; ++i) {
    state.data.SetCell(1, i, tav::IntToStr(demographic.ids[i]));
    // Parents are stored as record numbers, not as the IDs of column 1 (record 7 has ID 1007); 0
    // stands for an unknown parent.
    state.data.SetCell(2, i, tav::IntToStr(pedigree[i].parent1));
    state.data.SetCell(3, i, tav::IntToStr(pedigree[i].parent2));
    state.data.SetCell(4, i, tav::IntToStr(demographic.ages[i]));
    // Code 2 marks the even records, from which parent2 is drawn, so column 2 names females and
    // column 3 males.
    state.data.SetCell(5, i, demographic.sexes[i] == 2 ? "m" : "f");
  }
  state.layout.recordCount = tav::IntToStr(individuals);
  state.layout.usePedigree = true;
  state.layout.pedigreeColumn = tav::IntToStr(2);
  state.layout.useAge = true;
  state.layout.ageColumn = tav::IntToStr(4);
  state.layout.useSex = true;
  state.layout.sexColumn = tav::IntToStr(5);
  state.frequencyLayout.syntheticLoci = tav::IntToStr(loci);
  state.frequencyLayout.syntheticDistribution = tav::SyntheticDistribution::Zipf;
  tav::AddSyntheticFrequencies(state);
  tav::SimulateGeneticData(state);
  // Set after the table's genotypes are simulated, so that call does not see this assignment, but
  // before the tolerance is suggested and the study inputs are read from the state.
  state.simulation.simulateErrors = true;
  state.job.inference = tav::InferenceType::SingleEstimate;
  // Matches the widest age gap the pedigree was made with.
  state.job.ageDifferenceMax = tav::IntToStr(tav::bench::kOldestParent);
  state.job.useSexData = true;
  tav::SuggestErrorTolerance(state);
  return state;
}

void BM_Study20x500x10(benchmark::State& bench) {
  const tav::AppState state = StudyState(500, 10);
  tav::StudyInputs in = tav::ReadStudyInputs(state, {"20", "", ""});
  in.threads = static_cast<int>(bench.range(0));
  double right = 0;
  for (auto _ : bench) {
    const std::vector<tav::ReplicateScore> scores = tav::RunStudyReplicates(in);
    // Share within the first replicate; each pass overwrites it, and the casts avoid an integer
    // division.
    right = static_cast<double>(scores[0].exactlyRight) / static_cast<double>(scores[0].individuals);
  }
  bench.counters["replicate1_right"] = right;
}
// 0: every core; 1: one core.
BENCHMARK(BM_Study20x500x10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
