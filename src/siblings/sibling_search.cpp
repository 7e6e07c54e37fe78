#include <algorithm>
#include <utility>

#include "siblings/siblings.h"

namespace tav {

namespace {

// A candidate list of one round, indexed from 0 (internal only).
using GroupList = std::vector<IntegerArray>;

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

// Every compatible triple of members, in the order i < j < k.
GroupList SeedTriples(const IntegerArray& members, const dna_type& genotypes) {
  GroupList seeds;
  const int m = Count(members);
  IntegerArray triple(4, 0);
  for (int i = 1; i <= m; ++i) {
    triple[1] = members[i];
    for (int j = i + 1; j <= m; ++j) {
      triple[2] = members[j];
      for (int k = j + 1; k <= m; ++k) {
        triple[3] = members[k];
        if (SibshipCompatible(triple, genotypes)) seeds.push_back(triple);
      }
    }
  }
  return seeds;
}

bool IsSubsetOfAny(const IntegerArray& group, const GroupList& list) {
  for (const IntegerArray& other : list)
    if (other.size() >= group.size() && IsSubsetOf(group, other)) return true;
  return false;
}

void ReportIfLargeEnough(const IntegerArray& group, IntegerArrayList& groups, int minimumSize) {
  if (Count(group) >= minimumSize) Append(groups, group);
}

// One merging round over q: compatible unions go to next (unless a subset of
// one already there), groups left without a partner are reported. Returns
// whether any pair merged.
bool MergeRound(const GroupList& q, GroupList& next, IntegerArrayList& groups, const dna_type& genotypes,
                int minimumSize) {
  const size_t len = q.size();
  std::vector<uint8_t> merged(len, 0);
  bool anyMerged = false;
  IntegerArray unionGroup;
  for (size_t k = 0; k + 1 < len; ++k) {
    for (size_t l = k + 1; l < len; ++l) {
      MergeSortedUnion(q[k], q[l], unionGroup);
      if (!SibshipCompatible(unionGroup, genotypes)) continue;
      if (!IsSubsetOfAny(unionGroup, next)) next.push_back(unionGroup);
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
                       int minimumSize) {
  if (Count(members) <= 2) return;
  GroupList candidates = SeedTriples(members, genotypes);
  GroupList round;
  bool merged = true;
  while (merged) {
    round.swap(candidates);
    candidates.clear();
    merged = MergeRound(round, candidates, groups, genotypes, minimumSize);
  }
}

}  // namespace tav
