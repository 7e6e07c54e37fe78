#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/memory.h"
#include "core/threads.h"
#include "siblings/round_plan.h"
#include "siblings/siblings.h"

namespace tav {

namespace {

using sibsearch::CohortIndex;
using sibsearch::GenotypeSets;
using sibsearch::GroupList;
using sibsearch::RoundPlan;
using sibsearch::SearchBudget;
using sibsearch::SearchMemory;
using sibsearch::WorkPlan;

// The at most four distinct genotypes and labels seen so far at one locus.
struct LocusTally {
  int32_t first[4], second[4];
  int genotypes = 0;
  int32_t labels[4];
  int labelCount = 0;
  int homozygotes = 0;

  bool HasGenotype(int32_t x, int32_t y) const {
    for (int i = 0; i < genotypes; ++i)
      if (first[i] == x && second[i] == y) return true;
    return false;
  }
  // False when a fifth label would be needed.
  bool AddLabel(int32_t a) {
    for (int i = 0; i < labelCount; ++i)
      if (labels[i] == a) return true;
    if (labelCount == 4) return false;
    labels[labelCount++] = a;
    return true;
  }
  // With four labels, each may stand in at most two genotype copies (a
  // homozygote counting twice): each parent carries it at most once.
  bool LabelsSpreadOverBothParents() const {
    for (int i = 0; i < labelCount; ++i) {
      int copies = 0;
      for (int j = 0; j < genotypes; ++j) copies += (first[j] == labels[i]) + (second[j] == labels[i]);
      if (copies > 2) return false;
    }
    return true;
  }
};

// Every compatible triple of members, in the order i < j < k, into seeds and
// the cohort's triple table. The triples of a block of first members are
// tested on several threads, then added in order.
void SeedTriples(const IntegerArray& members, CohortIndex& cohort, GroupList& seeds, SearchBudget& budget,
                 const WorkPlan& work) {
  const int m = Count(members);
  const double triples = static_cast<double>(m) * (m - 1) * (m - 2) / 6;
  budget.Reserve(triples);
  const int threads = ThreadCount(work.threads, m);
  const auto pairsAfter = [m](int i) { return static_cast<long long>(m - i) * (m - i - 1) / 2; };
  std::vector<std::vector<std::pair<int32_t, int32_t>>> found;
  IntegerArray triple(4, 0);
  double done = 0;
  for (int begin = 1; begin <= m;) {
    int end = begin;
    for (double tests = 0; end <= m && tests < static_cast<double>(work.pairsPerBlock) * threads; ++end)
      tests += static_cast<double>(pairsAfter(end));
    found.assign(static_cast<size_t>(end - begin), {});
    const GenotypeSets& sets = cohort.Sets();
    ParallelChunks(end - begin, threads, [&](int64_t first, int64_t last) {
      for (int64_t r = first; r < last; ++r) {
        const int i = begin + static_cast<int>(r);
        for (int j = i + 1; j <= m; ++j) {
          // A pair that fails fails in every triple (the test is monotone).
          if (!sets.Compatible(sets.Member(i - 1), sets.Member(j - 1))) continue;
          for (int k = j + 1; k <= m; ++k)
            if (sets.Compatible(sets.Member(i - 1), sets.Member(j - 1), sets.Member(k - 1)))
              found[static_cast<size_t>(r)].emplace_back(j, k);
        }
      }
    });
    for (int i = begin; i < end; ++i) {
      budget.Progress(done / triples);
      budget.Spend(pairsAfter(i));
      done += static_cast<double>(pairsAfter(i));
      triple[1] = members[i];
      for (const auto& [j, k] : found[static_cast<size_t>(i - begin)]) {
        triple[2] = members[j];
        triple[3] = members[k];
        seeds.Add(triple);
        cohort.MarkCompatibleTriple(i - 1, j - 1, k - 1);
      }
    }
    begin = end;
  }
}

void ReportIfLargeEnough(const IntegerArray& group, IntegerArrayList& groups, int minimumSize) {
  if (Count(group) >= minimumSize) Append(groups, group);
}

// The share of a round's progress that finding its compatible pairs takes.
constexpr double kPairFindingShare = 0.5;

// One merging round over q: compatible unions go to next (unless a subset of
// one already there), groups left without a partner are reported. Returns
// whether any pair merged.
bool MergeRound(const GroupList& q, const dna_type& genotypes, GroupList& next, IntegerArrayList& groups,
                int minimumSize, SearchBudget& budget, SearchMemory& memory, const WorkPlan& work) {
  const size_t len = q.Size();
  RoundPlan plan(q, genotypes, work, budget, memory, kPairFindingShare);
  std::vector<uint8_t> merged(len, 0);
  bool anyMerged = false;
  IntegerArray unionGroup;
  const double pairs = static_cast<double>(len) * (static_cast<double>(len) - 1) / 2;
  for (size_t k = 0; k + 1 < len; ++k) {
    const double left = static_cast<double>(len - k) * static_cast<double>(len - k - 1) / 2;
    budget.Progress(kPairFindingShare + (1 - kPairFindingShare) * (1 - left / pairs));
    budget.Spend(static_cast<long long>(len - k));
    for (const uint32_t l : plan.Partners(k)) {
      MergeSortedUnion(q[k], q[l], unionGroup);
      budget.Spend(static_cast<long long>(next.Size()));
      if (!next.HoldsSupersetOf(unionGroup)) next.Add(unionGroup);
      merged[k] = merged[l] = 1;
      anyMerged = true;
    }
    if (!merged[k]) ReportIfLargeEnough(q[k], groups, minimumSize);
  }
  if (len > 0 && !merged[len - 1]) ReportIfLargeEnough(q[len - 1], groups, minimumSize);
  return anyMerged;
}

}  // namespace

void OrderAllelePairs(dna_type& genotypes) {
  for (int i = 1; i <= genotypes.individuals; ++i) {
    IntegerArray& row = genotypes.genotypes[i];
    for (int l = 1; l <= genotypes.loci; ++l)
      if (row[2 * l] < row[2 * l - 1]) std::swap(row[2 * l - 1], row[2 * l]);
  }
}

bool SibshipCompatibleAtLocus(const IntegerArray& members, const dna_type& genotypes, int locus) {
  LocusTally tally;
  for (int i = 1; i <= Count(members); ++i) {
    const IntegerArray& row = genotypes.genotypes[members[i]];
    const int32_t x = row[2 * locus - 1], y = row[2 * locus];
    if (tally.HasGenotype(x, y)) continue;
    if (tally.genotypes == 4) return false;
    tally.first[tally.genotypes] = x;
    tally.second[tally.genotypes] = y;
    ++tally.genotypes;
    if (!tally.AddLabel(x) || !tally.AddLabel(y)) return false;
    if (x == y) ++tally.homozygotes;
    if (tally.labelCount + tally.homozygotes > 4) return false;
  }
  return tally.labelCount != 4 || tally.LabelsSpreadOverBothParents();
}

bool SibshipCompatible(const IntegerArray& members, const dna_type& genotypes) {
  for (int l = 1; l <= genotypes.loci; ++l)
    if (!SibshipCompatibleAtLocus(members, genotypes, l)) return false;
  return true;
}

bool IsSubsetOf(const IntegerArray& a, const IntegerArray& b) {
  if (Count(a) == 0) return true;
  if (Count(b) == 0) return false;
  return std::includes(b.begin() + 1, b.end(), a.begin() + 1, a.end());
}

void MergeSortedUnion(const IntegerArray& a, const IntegerArray& b, IntegerArray& result) {
  result.assign(1, 0);
  const int na = Count(a), nb = Count(b);
  int i = 1, j = 1;
  while (i <= na && j <= nb) {
    if (a[i] == b[j]) {
      result.push_back(a[i++]);
      ++j;
    } else if (a[i] < b[j]) {
      result.push_back(a[i++]);
    } else {
      result.push_back(b[j++]);
    }
  }
  while (i <= na) result.push_back(a[i++]);
  while (j <= nb) result.push_back(b[j++]);
}

void FindSiblingGroups(const IntegerArray& members, IntegerArrayList& groups, const dna_type& genotypes,
                       int minimumSize, long long maxSearchSteps, ProgressMeter* meter, int threads) {
  WorkPlan work;
  work.threads = threads;
  sibsearch::SearchCohort(members, groups, genotypes, minimumSize, maxSearchSteps, meter, work);
}

namespace sibsearch {

long long SearchCohort(const IntegerArray& members, IntegerArrayList& groups, const dna_type& genotypes,
                       int minimumSize, long long maxSearchSteps, ProgressMeter* meter, const WorkPlan& work) {
  if (Count(members) <= 2) return 0;
  // The locus test is monotone: when all members pass together, so does every
  // subset, and the rounds can only end with the one group of all members
  // (every group always merges, and the union of a round's groups never
  // shrinks). Answering at once spares a search that grows exponentially
  // with the cohort, as it does when no genotype columns are set.
  if (SibshipCompatible(members, genotypes)) {
    ReportIfLargeEnough(members, groups, minimumSize);
    return 0;
  }
  CohortIndex cohort(members, genotypes);
  SearchMemory memory(Count(members), work.usableBytes > 0 ? work.usableBytes : UsableMemoryBytes());
  GroupList candidates(cohort, memory), round(cohort, memory);
  SearchBudget budget(Count(members), maxSearchSteps, meter);
  SeedTriples(members, cohort, candidates, budget, work);
  bool merged = true;
  while (merged) {
    round.Swap(candidates);
    candidates.Clear();
    merged = MergeRound(round, genotypes, candidates, groups, minimumSize, budget, memory, work);
  }
  return budget.Used();
}

}  // namespace sibsearch
}  // namespace tav
