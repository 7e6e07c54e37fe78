#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/errors.h"
#include "core/text.h"
#include "siblings/siblings.h"

namespace tav {

namespace {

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

// What the search keeps about one cohort: each member's position (from 0) and,
// for cohorts of up to kTripleTableMembers, which triples of positions passed
// the locus test. Since the test is monotone (a set passes only when all its
// subsets do), one failed triple inside a union proves that union fails.
constexpr int kTripleTableMembers = 400;  // 400^3 bits = 8 MB

class CohortIndex {
 public:
  explicit CohortIndex(const IntegerArray& members) : m_(Count(members)), words_((m_ + 63) / 64) {
    positionOf_.assign(static_cast<size_t>(members[m_]) + 1, 0);
    for (int i = 1; i <= m_; ++i) positionOf_[members[i]] = i - 1;
    if (m_ <= kTripleTableMembers) triples_.assign((static_cast<size_t>(m_) * m_ * m_ + 63) / 64, 0);
  }
  int Words() const { return words_; }
  int Members() const { return m_; }
  int32_t PositionOf(int32_t record) const { return positionOf_[record]; }
  // Positions i < j < k.
  void MarkCompatibleTriple(int i, int j, int k) {
    if (triples_.empty()) return;
    const size_t bit = TripleBit(i, j, k);
    triples_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  // False only when the triple of positions is known to fail.
  bool MayBeCompatible(int a, int b, int c) const {
    if (triples_.empty()) return true;
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    const size_t bit = TripleBit(a, b, c);
    return (triples_[bit / 64] >> (bit % 64)) & 1;
  }

 private:
  size_t TripleBit(int i, int j, int k) const {
    return (static_cast<size_t>(i) * m_ + static_cast<size_t>(j)) * m_ + static_cast<size_t>(k);
  }
  int m_, words_;
  std::vector<int32_t> positionOf_;  // record number -> position in members
  std::vector<uint64_t> triples_;
};

// The candidate groups of one round of a cohort's search, in list order. Each
// group is also kept as a bit set over the members' positions, so that the
// subset test of a round costs a few word operations per group (the same
// answers as IsSubsetOf on the lists).
// Candidate groups can grow exponentially with the size of full-sib families
// (and with markers of low diversity); past this many in one list, or this
// many pair and subset tests in one cohort, the search stops with a message
// instead of exhausting memory or running for hours.
constexpr size_t kMaxCandidateGroups = 5'000'000;

[[noreturn]] void ThrowSearchTooLarge(int members, const std::string& what) {
  throw EInvalidInt("The sibling search of a cohort of " + IntToStr(members) + " members needs more than " + what +
                    ": search smaller cohorts (By group variable) or use more loci.");
}

// Counts the triple, pair and subset tests of one cohort's search against a
// limit, and reports the search's progress (the meter may end the search).
class SearchBudget {
 public:
  SearchBudget(int members, long long limit, ProgressMeter* meter) : members_(members), limit_(limit), meter_(meter) {}
  void Spend(long long steps) {
    used_ += steps;
    if (used_ > limit_) ThrowSearchTooLarge(members_, IntToStr(limit_) + " pair and subset tests");
  }
  // Refuses at once a step whose tests, counted before it starts, would pass
  // the limit: a search refused here would pass it within that step anyway.
  // Only tests certain to be spent are counted, so no search that ends
  // within the limit is refused.
  void Reserve(double steps) const {
    if (steps > static_cast<double>(limit_ - used_))
      ThrowSearchTooLarge(members_, IntToStr(limit_) + " pair and subset tests");
  }
  void Progress(double fraction) {
    if (meter_) meter_->Update(fraction);
  }

 private:
  int members_;
  long long limit_;
  long long used_ = 0;
  ProgressMeter* meter_;
};

class GroupList {
 public:
  explicit GroupList(const CohortIndex& cohort) : cohort_(cohort), words_(cohort.Words()) {}
  size_t Size() const { return groups_.size(); }
  const IntegerArray& operator[](size_t i) const { return groups_[i]; }
  void Add(const IntegerArray& group) {
    if (groups_.size() >= kMaxCandidateGroups)
      ThrowSearchTooLarge(cohort_.Members(),
                          IntToStr(static_cast<long long>(kMaxCandidateGroups)) + " candidate groups");
    groups_.push_back(group);
    sizes_.push_back(Count(group));
    bits_.resize(bits_.size() + words_, 0);
    SetBits(group, &bits_[bits_.size() - words_]);
  }
  // True when group is a subset of a group in the list.
  bool HoldsSupersetOf(const IntegerArray& group) {
    probe_.assign(words_, 0);
    SetBits(group, probe_.data());
    const int32_t size = Count(group);
    for (size_t g = sizes_.size(); g-- > 0;) {  // recent groups are the likelier supersets
      if (sizes_[g] < size) continue;
      const uint64_t* other = &bits_[g * words_];
      int w = 0;
      while (w < words_ && (probe_[w] & ~other[w]) == 0) ++w;
      if (w == words_) return true;
    }
    return false;
  }
  // True when the union of groups a and b holds a triple known to fail: the
  // first two members of a with the first member of b that a lacks.
  bool UnionSurelyFails(size_t a, size_t b) const {
    for (int w = 0; w < words_; ++w) {
      const uint64_t extra = bits_[b * words_ + w] & ~bits_[a * words_ + w];
      if (extra == 0) continue;
      const int p = w * 64 + __builtin_ctzll(extra);
      return !cohort_.MayBeCompatible(cohort_.PositionOf(groups_[a][1]), cohort_.PositionOf(groups_[a][2]), p);
    }
    return false;  // b within a: the union is a itself
  }
  // Empties the list, keeping its storage.
  void Clear() {
    groups_.clear();
    sizes_.clear();
    bits_.clear();
  }
  void Swap(GroupList& other) {
    groups_.swap(other.groups_);
    sizes_.swap(other.sizes_);
    bits_.swap(other.bits_);
  }

 private:
  void SetBits(const IntegerArray& group, uint64_t* bits) const {
    for (int i = 1; i <= Count(group); ++i) {
      const int32_t p = cohort_.PositionOf(group[i]);
      bits[p / 64] |= uint64_t{1} << (p % 64);
    }
  }
  const CohortIndex& cohort_;
  int words_;
  std::vector<IntegerArray> groups_;
  IntegerArray sizes_;          // member counts, in list order (from 0)
  std::vector<uint64_t> bits_;  // words_ per group, in list order
  std::vector<uint64_t> probe_;
};

// Every compatible triple of members, in the order i < j < k, into seeds and
// the cohort's triple table.
void SeedTriples(const IntegerArray& members, const dna_type& genotypes, CohortIndex& cohort, GroupList& seeds,
                 SearchBudget& budget) {
  const int m = Count(members);
  const double triples = static_cast<double>(m) * (m - 1) * (m - 2) / 6;
  budget.Reserve(triples);
  IntegerArray triple(4, 0);
  double done = 0;
  for (int i = 1; i <= m; ++i) {
    budget.Progress(done / triples);
    const long long pairs = static_cast<long long>(m - i) * (m - i - 1) / 2;
    budget.Spend(pairs);
    done += static_cast<double>(pairs);
    triple[1] = members[i];
    for (int j = i + 1; j <= m; ++j) {
      triple[2] = members[j];
      for (int k = j + 1; k <= m; ++k) {
        triple[3] = members[k];
        if (!SibshipCompatible(triple, genotypes)) continue;
        seeds.Add(triple);
        cohort.MarkCompatibleTriple(i - 1, j - 1, k - 1);
      }
    }
  }
}

void ReportIfLargeEnough(const IntegerArray& group, IntegerArrayList& groups, int minimumSize) {
  if (Count(group) >= minimumSize) Append(groups, group);
}

// One merging round over q: compatible unions go to next (unless a subset of
// one already there), groups left without a partner are reported. Returns
// whether any pair merged; unions counts the compatible unions.
bool MergeRound(const GroupList& q, GroupList& next, IntegerArrayList& groups, const dna_type& genotypes,
                int minimumSize, SearchBudget& budget, long long& unions) {
  unions = 0;
  const size_t len = q.Size();
  std::vector<uint8_t> merged(len, 0);
  bool anyMerged = false;
  IntegerArray unionGroup;
  const double pairs = static_cast<double>(len) * (static_cast<double>(len) - 1) / 2;
  for (size_t k = 0; k + 1 < len; ++k) {
    budget.Progress(1 - static_cast<double>(len - k) * static_cast<double>(len - k - 1) / 2 / pairs);
    budget.Spend(static_cast<long long>(len - k));
    for (size_t l = k + 1; l < len; ++l) {
      if (q.UnionSurelyFails(k, l)) continue;
      MergeSortedUnion(q[k], q[l], unionGroup);
      if (!SibshipCompatible(unionGroup, genotypes)) continue;
      ++unions;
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

// The pair tests of a merging round over LEN groups, as MergeRound spends them.
double RoundPairTests(size_t len) {
  if (len < 2) return 0;
  const double n = static_cast<double>(len);
  return (n - 1) * (n + 2) / 2;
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
                       int minimumSize, long long maxSearchSteps, ProgressMeter* meter) {
  if (Count(members) <= 2) return;
  // The locus test is monotone: when all members pass together, so does every
  // subset, and the rounds can only end with the one group of all members
  // (every group always merges, and the union of a round's groups never
  // shrinks). Answering at once spares a search that grows exponentially
  // with the cohort, as it does when no genotype columns are set.
  if (SibshipCompatible(members, genotypes)) {
    ReportIfLargeEnough(members, groups, minimumSize);
    return;
  }
  CohortIndex cohort(members);
  GroupList candidates(cohort), round(cohort);
  SearchBudget budget(Count(members), maxSearchSteps, meter);
  SeedTriples(members, genotypes, cohort, candidates, budget);
  bool merged = true;
  while (merged) {
    budget.Reserve(RoundPairTests(candidates.Size()));
    round.Swap(candidates);
    candidates.Clear();
    long long unions = 0;
    merged = MergeRound(round, candidates, groups, genotypes, minimumSize, budget, unions);
  }
}

}  // namespace tav
