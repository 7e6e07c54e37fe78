// Replicates that mimic the sampling: the reference completed with parents
// that were never sampled, and the Data Table's missing genotypes.
//
// In the field an individual without a sampled parent still has parents, and
// its sampled siblings share them: a study that simulates such individuals as
// unrelated founders makes false assignments rarer than they are. Here the
// empty parent slots of the reference are filled with simulated individuals
// (records past n, founders themselves, never in the job's table), shared by
// sibships of the reference's mean size within one cohort and beside the same
// known parent. When the reference has more empty slots than the sampled
// fraction implies, each sibship gets its unsampled parents with probability
// (implied slots) / (empty slots) and stays unrelated otherwise.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "study/study.h"

namespace tav {

namespace {

// Mean offspring per distinct parent set (single or pair) of the reference.
int SibshipSize(const PedigreeType& reference) {
  std::set<std::pair<int32_t, int32_t>> sets;
  int64_t offspring = 0;
  for (int i = 1; i <= Count(reference); ++i) {
    const ParentPair& p = reference[static_cast<size_t>(i)];
    if (p.parent1 <= 0 && p.parent2 <= 0) continue;
    sets.insert(std::minmax(std::max(p.parent1, 0), std::max(p.parent2, 0)));
    ++offspring;
  }
  if (sets.empty()) return 1;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(offspring) / static_cast<double>(sets.size()))));
}

int EmptySlots(const ParentPair& p) { return (p.parent1 <= 0) + (p.parent2 <= 0); }

}  // namespace

PedigreeType WithUnsampledParents(const PedigreeType& reference, const IntegerArray& ages, double sampledFraction,
                                  UniformGenerator& generator) {
  const int n = Count(reference);
  PedigreeType extended = reference;
  int64_t empty = 0;
  for (int i = 1; i <= n; ++i) empty += EmptySlots(reference[static_cast<size_t>(i)]);
  const double implied = (1 - sampledFraction) * 2.0 * n;
  if (empty == 0 || implied <= 0) return extended;
  const double keep = std::min(1.0, implied / static_cast<double>(empty));
  const int size = SibshipSize(reference);
  // Sibships: individuals of one age beside the same known parent (0: none),
  // in record order, then shuffled by the replicate's stream.
  std::map<std::tuple<int32_t, int32_t>, std::vector<int32_t>> classes;
  for (int i = 1; i <= n; ++i) {
    const ParentPair& p = reference[static_cast<size_t>(i)];
    if (!EmptySlots(p)) continue;
    const int32_t age = i < static_cast<int>(ages.size()) ? ages[static_cast<size_t>(i)] : -1;
    classes[{age, std::max({p.parent1, p.parent2, 0})}].push_back(i);
  }
  for (auto& [key, members] : classes) {
    for (size_t k = members.size(); k > 1; --k)
      std::swap(members[k - 1], members[static_cast<size_t>(generator.Draw() * static_cast<double>(k))]);
    for (size_t start = 0; start < members.size(); start += static_cast<size_t>(size)) {
      if (keep < 1 && generator.Draw() >= keep) continue;
      const size_t end = std::min(members.size(), start + static_cast<size_t>(size));
      int32_t added[2] = {0, 0};  // the sibship's unsampled parent of each slot
      for (size_t m = start; m < end; ++m) {
        const size_t i = static_cast<size_t>(members[m]);
        for (int slot = 0; slot < 2; ++slot) {
          if ((slot == 0 ? extended[i].parent1 : extended[i].parent2) > 0) continue;
          if (!added[slot]) {
            extended.push_back(ParentPair{0, 0});  // moves the rows: i is an index
            added[slot] = Count(extended);
          }
          (slot == 0 ? extended[i].parent1 : extended[i].parent2) = added[slot];
        }
      }
    }
  }
  return extended;
}

void BlankMissingGenotypes(dna_type& genotypes, const RealArray& missingRates, int32_t missingCode,
                           UniformGenerator& generator) {
  for (int l = 1; l <= genotypes.loci && l < static_cast<int>(missingRates.size()); ++l) {
    const double rate = missingRates[static_cast<size_t>(l)];
    if (!(rate > 0)) continue;
    for (int i = 1; i <= genotypes.individuals; ++i)
      if (generator.Draw() < rate) {
        IntegerArray& row = genotypes.genotypes[static_cast<size_t>(i)];
        row[static_cast<size_t>(2 * l - 1)] = row[static_cast<size_t>(2 * l)] = missingCode;
      }
  }
}

}  // namespace tav
