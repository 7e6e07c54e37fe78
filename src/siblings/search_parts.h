// The pieces of one cohort's sibling search: the cohort's index of members
// and compatible triples, the candidate groups of a round, the budget of
// tests and the plan of a round's compatible pairs. Internal to siblings/.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/progress.h"
#include "core/records.h"
#include "siblings/siblings.h"

namespace tav::sibsearch {

// Candidate groups can grow exponentially with the size of full-sib families
// (and with markers of low diversity); past this many in one list, or the
// budget of pair and subset tests in one cohort, the search stops with a
// message instead of exhausting memory or running for hours.
constexpr size_t kMaxCandidateGroups = 5'000'000;

[[noreturn]] void ThrowSearchTooLarge(int members, const std::string& what);
[[noreturn]] void ThrowTooManyGroups(int members);

// Each member's position (from 0) and, for cohorts of up to
// kTripleTableMembers, which triples of positions passed the locus test.
// Since the test is monotone (a set passes only when all its subsets do),
// one failed triple inside a union proves that union fails.
constexpr int kTripleTableMembers = 400;  // 400^3 bits = 8 MB

class CohortIndex {
 public:
  explicit CohortIndex(const IntegerArray& members);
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

// Counts the triple, pair and subset tests of one cohort's search against a
// limit, and reports the search's progress (the meter may end the search).
class SearchBudget {
 public:
  SearchBudget(int members, long long limit, ProgressMeter* meter) : members_(members), limit_(limit), meter_(meter) {}
  void Spend(long long steps) {
    used_ += steps;
    if (used_ > limit_) Refuse();
  }
  // Refuses at once a step whose tests, counted before it starts, would pass
  // the limit: a search refused here would pass it within that step anyway.
  // Only tests certain to be spent are counted, so no search that ends
  // within the limit is refused.
  void Reserve(double steps) const {
    if (steps > static_cast<double>(limit_ - used_)) Refuse();
  }
  void Progress(double fraction) {
    if (meter_) meter_->Update(fraction);
  }
  int Members() const { return members_; }
  long long Used() const { return used_; }

 private:
  [[noreturn]] void Refuse() const;
  int members_;
  long long limit_;
  long long used_ = 0;
  ProgressMeter* meter_;
};

// The candidate groups of one round of a cohort's search, in list order. Each
// group is also kept as a bit set over the members' positions, so that the
// subset test of a round costs a few word operations per group (the same
// answers as IsSubsetOf on the lists).
class GroupList {
 public:
  explicit GroupList(const CohortIndex& cohort) : cohort_(cohort), words_(cohort.Words()) {}
  size_t Size() const { return groups_.size(); }
  const IntegerArray& operator[](size_t i) const { return groups_[i]; }
  const uint64_t* Bits(size_t i) const { return &bits_[i * words_]; }
  int Words() const { return words_; }
  void Add(const IntegerArray& group);
  // True when group is a subset of a group in the list.
  bool HoldsSupersetOf(const IntegerArray& group);
  // True when the union of groups a and b holds a triple known to fail: the
  // first two members of a with the first member of b that a lacks.
  bool UnionSurelyFails(size_t a, size_t b) const;
  // Empties the list, keeping its storage.
  void Clear();
  void Swap(GroupList& other);

 private:
  void SetBits(const IntegerArray& group, uint64_t* bits) const;
  const CohortIndex& cohort_;
  int words_;
  std::vector<IntegerArray> groups_;
  IntegerArray sizes_;          // member counts, in list order (from 0)
  std::vector<uint64_t> bits_;  // words_ per group, in list order
  std::vector<uint64_t> probe_;
};

// How a search splits its work: the threads of the pair tests (0 = every CPU
// the process may use), the pair tests handed to them at a time, and how
// many compatible pairs a round keeps between its two passes.
struct WorkPlan {
  int threads = 0;
  int64_t pairsPerBlock = 1 << 20;
  int64_t keptPairs = 1 << 24;
};

// The compatible pairs of one merging round over q, found before the round
// merges anything: row k's partners are the l > k, ascending, whose union
// passes the locus test. Finding them also bounds the subset tests the round
// will spend from below, so that a round sure to pass the budget (or the
// limit of candidate groups) is refused before it starts.
class RoundPlan {
 public:
  // Progress of finding the pairs goes to budget as 0..progressShare.
  RoundPlan(const GroupList& q, const dna_type& genotypes, const WorkPlan& work, SearchBudget& budget,
            double progressShare);
  // Row k's partners; rows are asked in increasing order.
  std::span<const uint32_t> Partners(size_t k);

 private:
  struct Block {
    size_t begin = 0, end = 0;        // rows [begin, end)
    std::vector<uint32_t> partners;   // row after row
    std::vector<size_t> starts;       // row - begin -> its first partner; one more at the end
    bool kept = false;
  };
  void FindPartners(Block& block) const;
  void Bound(const Block& block, class SubsetTestBound& bound) const;
  const GroupList& q_;
  const dna_type& genotypes_;
  WorkPlan work_;
  std::vector<Block> blocks_;
  size_t current_ = 0;  // the block of the last row asked
};

// FindSiblingGroups with its work split as planned; returns the triple, pair
// and subset tests it spent.
long long SearchCohort(const IntegerArray& members, IntegerArrayList& groups, const dna_type& genotypes, int minimumSize,
                  long long maxSearchSteps, ProgressMeter* meter, const WorkPlan& work);

}  // namespace tav::sibsearch
