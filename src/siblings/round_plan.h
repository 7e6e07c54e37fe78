// The plan of one merging round: its compatible pairs, found on threads
// before the round merges anything, and the check of its work against the
// budgets while they are found. Internal to siblings/.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "siblings/search_parts.h"

namespace tav::sibsearch {

class SubsetTestBound;

// The compatible pairs of one merging round over q, found before the round
// merges anything: row k's partners are the l > k, ascending, whose union
// passes the locus test. Finding them also bounds the subset tests the round
// will spend from below, so that a round sure to pass the budget (or the
// limit of candidate groups) is refused before it starts.
class RoundPlan {
 public:
  // Progress of finding the pairs goes to budget as 0..progressShare.
  RoundPlan(const GroupList& q, const dna_type& genotypes, const WorkPlan& work, SearchBudget& budget,
            SearchMemory& memory, double progressShare);
  ~RoundPlan() { memory_.Give(heldBytes_); }
  RoundPlan(const RoundPlan&) = delete;
  RoundPlan& operator=(const RoundPlan&) = delete;
  // Row k's partners; rows are asked in increasing order.
  std::span<const uint32_t> Partners(size_t k);

 private:
  struct Block {
    size_t begin = 0, end = 0;       // rows [begin, end)
    std::vector<uint32_t> partners;  // row after row
    std::vector<size_t> starts;      // row - begin -> its first partner; one more at the end
    bool kept = false;
  };
  void UniteGroupSets();
  void SplitIntoBlocks();
  void FindAllPartners(SearchBudget& budget, double pairTests, double progressShare);
  void FindPartners(Block& block) const;
  bool GroupsOfAllowedMembers(size_t k, const uint64_t* failing, std::vector<uint32_t>& maybe) const;
  bool UnionPasses(size_t k, size_t l, IntegerArray& scratch) const;
  void Bound(const Block& block, SubsetTestBound& bound, const SearchBudget& budget, double pairTests,
             int64_t bytesPerNewGroup) const;
  const GroupList& q_;
  const dna_type& genotypes_;
  const GenotypeSets& sets_;
  SearchMemory& memory_;
  int64_t heldBytes_ = 0;            // the group sets and the partners kept
  std::vector<uint64_t> groupSets_;  // sets_.Stride() words per group of q_, when they fit setBytes
  WorkPlan work_;
  std::vector<Block> blocks_;
  size_t current_ = 0;  // the block of the last row asked
};

}  // namespace tav::sibsearch
