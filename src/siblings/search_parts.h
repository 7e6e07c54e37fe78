// The pieces of one cohort's sibling search: the cohort's index of members
// and compatible triples, the candidate groups of a round, the budgets of
// tests and memory, and how the work is split. Internal to siblings/.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/progress.h"
#include "core/records.h"
#include "siblings/genotype_sets.h"
#include "siblings/siblings.h"

namespace tav::sibsearch {

// Candidate groups can grow exponentially with the size of full-sib families
// (and with markers of low diversity); past this many in one list, or the
// budget of pair and subset tests in one cohort, the search stops with a
// message instead of exhausting memory or running for hours.
constexpr size_t kMaxCandidateGroups = 5'000'000;

[[noreturn]] void ThrowSearchTooLarge(int members, const std::string& what);
[[noreturn]] void ThrowTooManyGroups(int members);

// The memory the search's candidate groups and round plans may hold: half of
// what the process may use when the search starts (the other half leaves
// room for the lists' growth and the allocator), counted from what each
// group allocates.
class SearchMemory {
 public:
  SearchMemory(int members, int64_t usableBytes) : members_(members), limit_(usableBytes / 2) {}
  // What one group of size members allocates in a list whose bit sets have
  // words words (positions kept only with a triple table).
  static int64_t GroupBytes(int size, int words, bool positions);
  void Take(int64_t bytes) {
    held_ += bytes;
    if (held_ > limit_) Refuse();
  }
  void Give(int64_t bytes) { held_ -= bytes; }
  // Refuses when bytes more would not fit.
  void Reserve(double bytes) const {
    if (bytes > static_cast<double>(limit_ - held_)) Refuse();
  }
  bool Fits(double bytes) const { return bytes <= static_cast<double>(limit_ - held_); }

 private:
  [[noreturn]] void Refuse() const;
  int members_;
  int64_t limit_;
  int64_t held_ = 0;
};

// Each member's position (from 0), the members' genotype sets and, for
// cohorts of up to kTripleTableMembers, which triples of positions passed
// the locus test, as one row of bits per pair of positions (bit k of row
// (i, j) is set when the triple i, j, k passed). Since the test is monotone
// (a set passes only when all its subsets do), one failed triple inside a
// union proves that union fails.
constexpr int kTripleTableMembers = 400;  // 400^2 rows of 7 words = 9 MB

class CohortIndex {
 public:
  CohortIndex(const IntegerArray& members, const dna_type& genotypes);
  const GenotypeSets& Sets() const { return sets_; }
  int Words() const { return words_; }
  int Members() const { return m_; }
  int32_t PositionOf(int32_t record) const { return positionOf_[record]; }
  // Positions i < j < k.
  void MarkCompatibleTriple(int i, int j, int k) {
    if (rows_.empty()) return;
    SetBit(i, j, k);
    SetBit(i, k, j);
    SetBit(j, k, i);
  }
  // The row of positions i < j, or null when the cohort has no table.
  const uint64_t* Row(int i, int j) const {
    return rows_.empty() ? nullptr : &rows_[(static_cast<size_t>(i) * m_ + static_cast<size_t>(j)) * words_];
  }

 private:
  void SetBit(int i, int j, int k) {
    rows_[(static_cast<size_t>(i) * m_ + static_cast<size_t>(j)) * words_ + k / 64] |= uint64_t{1} << (k % 64);
  }
  int m_, words_;
  GenotypeSets sets_;
  std::vector<int32_t> positionOf_;  // record number -> position in members
  std::vector<uint64_t> rows_;       // words_ per pair of positions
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
  GroupList(const CohortIndex& cohort, SearchMemory& memory)
      : cohort_(cohort),
        memory_(memory),
        words_(cohort.Words()),
        withMember_(static_cast<size_t>(cohort.Members())),
        byFirst_(static_cast<size_t>(cohort.Members())) {}
  const CohortIndex& Cohort() const { return cohort_; }
  size_t Size() const { return groups_.size(); }
  const IntegerArray& operator[](size_t i) const { return groups_[i]; }
  const uint64_t* Bits(size_t i) const { return &bits_[i * words_]; }
  int Words() const { return words_; }
  void Add(const IntegerArray& group);
  // True when group is a subset of a group in the list.
  bool HoldsSupersetOf(const IntegerArray& group);
  // The members (as bits, Words() of them) outside group a whose triple
  // with a's first two members failed, or false when the cohort has no
  // triple table. A union of a with a group holding one of them fails.
  bool FailingWith(size_t a, uint64_t* members) const;
  // The groups whose first member is at position, in list order.
  const std::vector<uint32_t>& StartingWith(int position) const { return byFirst_[static_cast<size_t>(position)]; }
  // True when group b holds one of the members (the bits of FailingWith).
  bool HoldsAnyOf(size_t b, const uint64_t* members) const {
    for (size_t i = starts_[b]; i < starts_[b + 1]; ++i)
      if ((members[positions_[i] / 64] >> (positions_[i] % 64)) & 1) return true;
    return false;
  }
  // Empties the list, keeping its storage.
  void Clear();
  void Swap(GroupList& other);
  ~GroupList() { memory_.Give(heldBytes_); }
  GroupList(const GroupList&) = delete;
  GroupList& operator=(const GroupList&) = delete;

 private:
  void SetBits(const IntegerArray& group, uint64_t* bits) const;
  const CohortIndex& cohort_;
  SearchMemory& memory_;
  int64_t heldBytes_ = 0;
  int words_;
  std::vector<IntegerArray> groups_;
  IntegerArray sizes_;               // member counts, in list order (from 0)
  std::vector<uint16_t> positions_;  // every group's member positions, group after group (with a triple table)
  std::vector<size_t> starts_{0};    // group -> its first entry in positions_; one more at the end
  std::vector<uint64_t> bits_;       // words_ per group, in list order
  std::vector<uint64_t> probe_;
  std::vector<std::vector<uint32_t>> withMember_;  // position -> the groups holding it, in list order
  std::vector<std::vector<uint32_t>> byFirst_;     // position -> the groups it is the first member of, in list order
};

// How a search splits its work: the threads of the pair tests (0 = every CPU
// the process may use), the pair tests handed to them at a time, and how
// many compatible pairs a round keeps between its two passes.
struct WorkPlan {
  int threads = 0;
  int64_t pairsPerBlock = 1 << 20;
  int64_t keptPairs = 1 << 24;
  int64_t setBytes = int64_t{1} << 28;  // a round's genotype sets, beyond which unions are tested member by member
  int64_t usableBytes = 0;              // the memory the process may use; 0 = measured when the search starts
};

// FindSiblingGroups with its work split as planned; returns the triple, pair
// and subset tests it spent.
long long SearchCohort(const IntegerArray& members, IntegerArrayList& groups, const dna_type& genotypes,
                       int minimumSize, long long maxSearchSteps, ProgressMeter* meter, const WorkPlan& work);

}  // namespace tav::sibsearch
