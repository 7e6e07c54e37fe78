// The full-sibling search over one cohort of 150 members at 10 loci, ten
// families of full sibs among them and the rest unrelated (each from its own
// parents), alleles drawn uniformly from 8 labels per locus.
#include <benchmark/benchmark.h>

#include "core/generator.h"
#include "siblings/siblings.h"

namespace {

constexpr int kMembers = 150;
constexpr int kFamilies = 10;
constexpr int kLoci = 10;
constexpr int kAlleles = 8;

int32_t DrawAllele(tav::UniformGenerator& rng) { return 1 + static_cast<int32_t>(rng.Draw() * kAlleles); }

// Families take records 1.. in blocks of familySize; parents are drawn per family.
tav::dna_type Cohort(int familySize) {
  tav::UniformGenerator rng;
  tav::dna_type g;
  g.individuals = kMembers;
  g.loci = kLoci;
  g.genotypes.assign(kMembers + 1, tav::IntegerArray(2 * kLoci + 1, 0));
  int32_t parents[kLoci][4];
  for (int i = 1; i <= kMembers; ++i) {
    const int family = (i - 1) / familySize;
    const bool sib = family < kFamilies;
    const bool newParents = !sib || (i - 1) % familySize == 0;
    for (int l = 0; l < kLoci; ++l) {
      if (newParents)
        for (int a = 0; a < 4; ++a) parents[l][a] = DrawAllele(rng);
      g.genotypes[i][2 * l + 1] = parents[l][rng.Draw() < 0.5 ? 0 : 1];
      g.genotypes[i][2 * l + 2] = parents[l][rng.Draw() < 0.5 ? 2 : 3];
    }
  }
  tav::OrderAllelePairs(g);
  return g;
}

void BM_FindSiblingGroups(benchmark::State& state) {
  const tav::dna_type g = Cohort(static_cast<int>(state.range(0)));
  tav::IntegerArray members = tav::NewArray<tav::IntegerArray>(kMembers);
  for (int i = 1; i <= kMembers; ++i) members[i] = i;
  size_t found = 0;
  for (auto _ : state) {
    tav::IntegerArrayList groups;
    tav::FindSiblingGroups(members, groups, g, 3);
    found = static_cast<size_t>(tav::Count(groups));
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["groups"] = static_cast<double>(found);
}
// The argument is the size of each of the ten families.
BENCHMARK(BM_FindSiblingGroups)->Arg(4)->Arg(6)->Arg(8)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

// A cohort of 40 unrelated members at one locus of 4 alleles: their compatible
// sets grow without practical end, and the search is refused. The time is
// the wait for the refusal, on one thread and on every CPU.
void BM_RunawayCohortRefused(benchmark::State& state) {
  constexpr int kRunawayMembers = 40, kRunawayLoci = 1, kRunawayAlleles = 4;
  tav::UniformGenerator rng;
  tav::dna_type g;
  g.individuals = kRunawayMembers;
  g.loci = kRunawayLoci;
  g.genotypes.assign(kRunawayMembers + 1, tav::IntegerArray(2 * kRunawayLoci + 1, 0));
  for (int i = 1; i <= kRunawayMembers; ++i)
    for (int c = 1; c <= 2 * kRunawayLoci; ++c)
      g.genotypes[i][c] = 1 + static_cast<int32_t>(rng.Draw() * kRunawayAlleles);
  tav::OrderAllelePairs(g);
  tav::IntegerArray members = tav::NewArray<tav::IntegerArray>(kRunawayMembers);
  for (int i = 1; i <= kRunawayMembers; ++i) members[i] = i;
  for (auto _ : state) {
    tav::IntegerArrayList groups;
    try {
      tav::FindSiblingGroups(members, groups, g, 3, tav::kDefaultSiblingSearchSteps, nullptr,
                             static_cast<int>(state.range(0)));
      state.SkipWithError("the search was not refused");
    } catch (const std::exception&) {}
  }
}
// The argument is the thread count (0 = every CPU).
BENCHMARK(BM_RunawayCohortRefused)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
