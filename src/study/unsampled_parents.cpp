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
#include <cstdint>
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

namespace {

// Whether every sampled record's age is known and every link to a sampled
// parent goes to one at least a year older: then parents drawn older than
// their offspring cannot close a cycle.
bool LinksFollowAges(const PedigreeType& reference, const IntegerArray& ages) {
  const int n = Count(reference);
  if (Count(ages) < n) return false;
  for (int i = 1; i <= n; ++i) {
    if (ages[static_cast<size_t>(i)] < 0) return false;
    for (const int32_t p : {reference[static_cast<size_t>(i)].parent1, reference[static_cast<size_t>(i)].parent2})
      if (p > 0 && p <= n && ages[static_cast<size_t>(p)] <= ages[static_cast<size_t>(i)]) return false;
  }
  return true;
}

// The unsampled part of the population, by age and parent slot (one sex
// each): for each age (1 - s) / (2 s) unsampled individuals per sampled one
// and slot, s the sampled share of the population (at least one; the mean of
// the sampled ages where none is sampled), made a record when first drawn.
// A parent drawn from it serves several sibships, of several ages and mates,
// as in the field: its offspring are half sibs across cohorts.
class UnsampledPools {
 public:
  UnsampledPools(const IntegerArray& ages, int n, double sampledShare, PedigreeType& extended, IntegerArray& recordAges)
      : ratio_((1 - sampledShare) / sampledShare / 2), extended_(extended), recordAges_(recordAges) {
    for (int k = 1; k <= n; ++k) sampledOfAge_[ages[static_cast<size_t>(k)]] += 1;
    meanOfAge_ = static_cast<double>(n) / static_cast<double>(std::max<size_t>(1, sampledOfAge_.size()));
  }

  // A parent for slot 0 or 1 of offspring of the given age, its age uniform
  // over the window's pool members.
  int32_t Draw(int slot, int offspringAge, int ageMin, int ageMax, UniformGenerator& generator) {
    int64_t total = 0;
    for (int a = offspringAge + ageMin; a <= offspringAge + ageMax; ++a) total += Size(a);
    int64_t j = std::min(total - 1, static_cast<int64_t>(generator.Draw() * static_cast<double>(total)));
    int a = offspringAge + ageMin;
    while (j >= Size(a)) j -= Size(a++);
    int32_t& record = members_[{slot, a, j}];
    if (!record) {
      extended_.push_back(ParentPair{0, 0});
      recordAges_.push_back(a);
      record = Count(extended_);
    }
    return record;
  }

 private:
  int64_t Size(int age) const {
    const auto it = sampledOfAge_.find(age);
    const double sampled = it == sampledOfAge_.end() ? meanOfAge_ : it->second;
    return std::max<int64_t>(1, std::llround(sampled * ratio_));
  }
  double ratio_, meanOfAge_ = 0;
  std::map<int32_t, int64_t> sampledOfAge_;
  std::map<std::tuple<int, int, int64_t>, int32_t> members_;
  PedigreeType& extended_;
  IntegerArray& recordAges_;
};

// The largest age of records 1..n (0 for none).
int32_t OldestAge(const IntegerArray& ages, int n) {
  int32_t oldest = 0;
  for (int i = 1; i <= n; ++i) oldest = std::max(oldest, ages[static_cast<size_t>(i)]);
  return oldest;
}

// Whether the whole window of the parents' ages of a record of this age lies
// within the sampled ages (oldest the largest of them).
bool ParentsWithinSample(int32_t age, int ageMax, int32_t oldest) { return age + ageMax <= oldest; }

// The sampled share of the population that parents come from: the filled
// share of the parent slots of records young enough for their parents' ages
// to lie within the sampled ones (older records' parents were never there to
// sample), or sampledFraction where fewer than 100 slots qualify.
double SampledShare(const PedigreeType& reference, const IntegerArray& ages, int ageMax, double sampledFraction) {
  const int n = Count(reference);
  const int32_t oldest = OldestAge(ages, n);
  int64_t slots = 0, filled = 0;
  for (int i = 1; i <= n; ++i) {
    if (!ParentsWithinSample(ages[static_cast<size_t>(i)], ageMax, oldest)) continue;
    slots += 2;
    filled += 2 - EmptySlots(reference[static_cast<size_t>(i)]);
  }
  if (slots < 100) return sampledFraction;
  return std::clamp(static_cast<double>(filled) / static_cast<double>(slots), sampledFraction, 0.999);
}

// The reference with links dropped at random, each with the same chance,
// where it has more than sampledFraction x 2n: a reference taken from an
// assignment holds the false links beside the true ones, and replicates of
// it would be sampled more completely than the field was. One draw per link
// in record order, only when some are dropped.
PedigreeType ThinnedTo(const PedigreeType& reference, double sampledFraction, UniformGenerator& generator) {
  const int n = Count(reference);
  int64_t links = 0;
  for (int i = 1; i <= n; ++i) links += 2 - EmptySlots(reference[static_cast<size_t>(i)]);
  const double wanted = sampledFraction * 2.0 * n;
  PedigreeType thinned = reference;
  if (links == 0 || static_cast<double>(links) <= wanted) return thinned;
  const double kept = wanted / static_cast<double>(links);
  for (int i = 1; i <= n; ++i)
    for (int32_t* p : {&thinned[static_cast<size_t>(i)].parent1, &thinned[static_cast<size_t>(i)].parent2})
      if (*p > 0 && generator.Draw() >= kept) *p = 0;
  return thinned;
}

// The sampled records of one sex class by age, for drawing parents of an
// age range: each draw a binary search, no list built.
class SampledByAge {
 public:
  // Records 1..n whose sex is not excludedSex (0: none excluded), by age and
  // then record number.
  SampledByAge(int n, const IntegerArray& ages, const IntegerArray& sexes, int excludedSex) {
    for (int k = 1; k <= n; ++k)
      if (excludedSex == 0 || sexes[static_cast<size_t>(k)] != excludedSex)
        records_.push_back({ages[static_cast<size_t>(k)], k});
    std::sort(records_.begin(), records_.end());
  }

  // One of the records of an age in [lo, hi] other than `other`, uniformly
  // (one draw), or 0 when there is none.
  int32_t Draw(int lo, int hi, int32_t other, UniformGenerator& generator) const {
    const auto begin = std::lower_bound(records_.begin(), records_.end(), std::pair<int32_t, int32_t>{lo, 0});
    const auto end = std::upper_bound(begin, records_.end(), std::pair<int32_t, int32_t>{hi, INT32_MAX});
    const auto skipped = std::find_if(begin, end, [other](const auto& r) { return r.second == other; });
    const size_t size = static_cast<size_t>(end - begin) - (skipped != end);
    if (size == 0) return 0;
    auto at = begin + static_cast<std::ptrdiff_t>(
                          std::min(size - 1, static_cast<size_t>(generator.Draw() * static_cast<double>(size))));
    if (skipped != end && at >= skipped) ++at;
    return at->second;
  }

 private:
  std::vector<std::pair<int32_t, int32_t>> records_;  // (age, record)
};

// The sampled records 1..n with both parents, by age, and the share of
// unsampled records that join one of their families: m / (1 + m) for m the
// mean number of full sibs a record has in the sample, so that an unsampled
// record has m sampled full sibs on average, as a sampled one does. m counts
// the reference's records of one age beside the same known parents (before
// any link is dropped): the completed sibships only have the mean size.
struct Families {
  std::map<int32_t, std::vector<int32_t>> byAge;
  double join = 0;

  Families(const PedigreeType& reference, const PedigreeType& extended, int n, const IntegerArray& recordAges) {
    std::map<std::tuple<int32_t, int32_t, int32_t>, int64_t> sizes;
    for (int k = 1; k <= n; ++k) {
      const ParentPair& p = extended[static_cast<size_t>(k)];
      if (p.parent1 > 0 && p.parent2 > 0) byAge[recordAges[static_cast<size_t>(k)]].push_back(k);
      const ParentPair& known = reference[static_cast<size_t>(k)];
      if (known.parent1 > 0 || known.parent2 > 0)
        ++sizes[{recordAges[static_cast<size_t>(k)], std::max(known.parent1, 0), std::max(known.parent2, 0)}];
    }
    int64_t members = 0, sibs = 0;
    for (const auto& [set, size] : sizes) {
      members += size;
      sibs += size * (size - 1);
    }
    const double m = members ? static_cast<double>(sibs) / static_cast<double>(members) : 0;
    join = m / (1 + m);
  }
};

// Gives each unsampled record (past n) parents of its own: with the share of
// Families those of a sampled record of its age drawn uniformly (a full sib
// in the sample, whose parents may be unsampled too), else among the sampled
// ones, each slot with probability f, a record of the slot's sex (1 female
// first, 2 male second, where sexes are known) older by ageMin..ageMax. Its
// sibs and parents in the sample are the aunts, uncles and grandparents that
// compete with it for its offspring.
void GiveSampledParents(const PedigreeType& reference, PedigreeType& extended, int n, const IntegerArray& recordAges,
                        const IntegerArray& sexes, int ageMin, int ageMax, double f, UniformGenerator& generator) {
  const bool sexed = Count(sexes) >= n &&
                     std::any_of(sexes.begin() + 1, sexes.begin() + n + 1, [](int32_t x) { return x != 0; });
  const SampledByAge dams(n, recordAges, sexes, sexed ? 2 : 0), sires(n, recordAges, sexes, sexed ? 1 : 0);
  const Families families(reference, extended, n, recordAges);
  for (size_t u = static_cast<size_t>(n) + 1; u < extended.size(); ++u) {
    const int age = recordAges[u];
    ParentPair& parents = extended[u];
    const auto family = families.byAge.find(age);
    if (family != families.byAge.end() && generator.Draw() < families.join) {
      const std::vector<int32_t>& sibs = family->second;
      const size_t k =
          std::min(sibs.size() - 1, static_cast<size_t>(generator.Draw() * static_cast<double>(sibs.size())));
      parents = extended[static_cast<size_t>(sibs[k])];
      continue;
    }
    if (generator.Draw() < f) parents.parent1 = dams.Draw(age + ageMin, age + ageMax, 0, generator);
    if (generator.Draw() < f) parents.parent2 = sires.Draw(age + ageMin, age + ageMax, parents.parent1, generator);
  }
}

}  // namespace

PedigreeType WithUnsampledParents(const PedigreeType& reference, const IntegerArray& ages, const IntegerArray& sexes,
                                  int ageMin, int ageMax, double sampledFraction, UniformGenerator& generator) {
  const int n = Count(reference);
  PedigreeType extended = ThinnedTo(reference, sampledFraction, generator);
  const bool pooled = ageMin >= 1 && ageMax >= ageMin && LinksFollowAges(reference, ages);
  // With ages, records too old for the whole window of their parents' ages
  // to lie within the sampled ones keep the reference's links alone: some of
  // their parents' cohorts were never in the sample, and nothing in the data
  // tells how they are related (the sampled share is read off the younger
  // records alike). Their empty slots count towards the implied ones. Where
  // no record is young enough, every record is completed.
  const int32_t oldest = pooled ? OldestAge(ages, n) : 0;
  auto young = [&](int32_t age) { return ParentsWithinSample(age, ageMax, oldest); };
  const bool anyYoung = pooled && std::any_of(ages.begin() + 1, ages.begin() + n + 1, young);
  auto completed = [&](int i) { return !anyYoung || young(ages[static_cast<size_t>(i)]); };
  int64_t empty = 0, emptyElsewhere = 0;
  for (int i = 1; i <= n; ++i) (completed(i) ? empty : emptyElsewhere) += EmptySlots(extended[static_cast<size_t>(i)]);
  const double implied = (1 - sampledFraction) * 2.0 * n - static_cast<double>(emptyElsewhere);
  if (empty == 0 || implied <= 0) return extended;
  const double keep = std::min(1.0, implied / static_cast<double>(empty));
  const int size = SibshipSize(reference);
  IntegerArray recordAges = pooled ? IntegerArray(ages.begin(), ages.begin() + n + 1) : IntegerArray();
  UnsampledPools pools(pooled ? ages : IntegerArray(1), pooled ? n : 0,
                       pooled ? SampledShare(extended, ages, ageMax, sampledFraction) : 1.0, extended, recordAges);
  // Sibships: individuals of one age beside the same known parent (0: none),
  // in record order, then shuffled by the replicate's stream.
  std::map<std::tuple<int32_t, int32_t>, std::vector<int32_t>> classes;
  for (int i = 1; i <= n; ++i) {
    const ParentPair& p = extended[static_cast<size_t>(i)];
    if (!EmptySlots(p) || !completed(i)) continue;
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
            if (pooled) {
              added[slot] = pools.Draw(slot, std::get<0>(key), ageMin, ageMax, generator);
            } else {
              extended.push_back(ParentPair{0, 0});  // moves the rows: i is an index
              added[slot] = Count(extended);
            }
          }
          (slot == 0 ? extended[i].parent1 : extended[i].parent2) = added[slot];
        }
      }
    }
  }
  if (pooled) GiveSampledParents(reference, extended, n, recordAges, sexes, ageMin, ageMax, sampledFraction, generator);
  return extended;
}

AlleleTables WithoutLabel(const RealMatrix& frequencies, const IntegerMatrix& labels, int32_t label) {
  AlleleTables t{frequencies, labels};
  for (int l = 1; l <= Count(t.labels) && l <= Count(t.frequencies); ++l) {
    RealArray& f = t.frequencies[static_cast<size_t>(l)];
    IntegerArray& a = t.labels[static_cast<size_t>(l)];
    RealArray keptF(1, f.empty() ? 0.0 : f[0]);
    IntegerArray keptA(1, a.empty() ? 0 : a[0]);
    double sum = 0;
    for (int k = 1; k <= Count(a) && k <= Count(f); ++k) {
      if (a[static_cast<size_t>(k)] == label) continue;
      keptF.push_back(f[static_cast<size_t>(k)]);
      keptA.push_back(a[static_cast<size_t>(k)]);
      sum += f[static_cast<size_t>(k)];
    }
    if (Count(keptA) < 1 || !(sum > 0)) continue;
    for (int k = 1; k <= Count(keptF); ++k) keptF[static_cast<size_t>(k)] /= sum;
    f = std::move(keptF);
    a = std::move(keptA);
  }
  return t;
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
