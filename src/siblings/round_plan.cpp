#include <algorithm>
#include <bit>

#include "core/threads.h"
#include "siblings/round_plan.h"
#include "siblings/subset_bound.h"

namespace tav::sibsearch {

namespace {

// The pair tests of rows [begin, end) of a round over len groups.
double PairsOfRows(size_t begin, size_t end, size_t len) {
  const auto below = [len](size_t k) {  // pairs of rows [0, k)
    const double n = static_cast<double>(len), r = static_cast<double>(k);
    return r * (n - 1) - r * (r - 1) / 2;
  };
  return below(end) - below(begin);
}

}  // namespace

RoundPlan::RoundPlan(const GroupList& q, const dna_type& genotypes, const WorkPlan& work, SearchBudget& budget,
                     SearchMemory& memory, double progressShare)
    : q_(q), genotypes_(genotypes), sets_(q.Cohort().Sets()), memory_(memory), work_(work) {
  const size_t len = q.Size();
  if (len < 2) return;
  work_.threads = ThreadCount(work.threads, static_cast<int64_t>(len));
  const double pairTests = static_cast<double>(len - 1) * (static_cast<double>(len) + 2) / 2;
  budget.Reserve(pairTests);
  UniteGroupSets();
  SplitIntoBlocks();
  FindAllPartners(budget, pairTests, progressShare);
}

// Each group's genotype sets, the union of its members', when they fit.
void RoundPlan::UniteGroupSets() {
  const size_t len = q_.Size(), stride = static_cast<size_t>(sets_.Stride());
  const double bytes = static_cast<double>(len) * static_cast<double>(stride) * 8;
  if (bytes > static_cast<double>(work_.setBytes) || !memory_.Fits(bytes)) return;
  memory_.Take(static_cast<int64_t>(bytes));
  heldBytes_ += static_cast<int64_t>(bytes);
  groupSets_.assign(len * stride, 0);
  ParallelChunks(static_cast<int64_t>(len), work_.threads, [&](int64_t first, int64_t last) {
    for (auto g = static_cast<size_t>(first); g < static_cast<size_t>(last); ++g)
      for (int i = 1; i <= Count(q_[g]); ++i) {
        const uint64_t* member = sets_.Member(q_.Cohort().PositionOf(q_[g][i]));
        for (size_t w = 0; w < stride; ++w) groupSets_[g * stride + w] |= member[w];
      }
  });
}

// Blocks of pairsPerBlock tests at first, growing to that many per thread:
// each block ends soon enough for a progress report and the bound's check,
// and the first come early, for a round that is refused.
void RoundPlan::SplitIntoBlocks() {
  const size_t len = q_.Size();
  const double largest = static_cast<double>(work_.pairsPerBlock) * work_.threads;
  double target = static_cast<double>(work_.pairsPerBlock);
  for (size_t begin = 0; begin + 1 < len;) {
    size_t end = begin + 1;
    while (end + 1 < len && PairsOfRows(begin, end, len) < target) ++end;
    blocks_.push_back(Block{begin, end, {}, {}, false});
    begin = end;
    target = std::min(largest, 2 * target);
  }
}

// Block after block: the partners, the bound's check, and the partners kept
// while they fit keptPairs.
void RoundPlan::FindAllPartners(SearchBudget& budget, double pairTests, double progressShare) {
  const size_t len = q_.Size();
  const double allPairs = PairsOfRows(0, len - 1, len);
  int smallest = Count(q_[0]), largest = smallest;
  for (size_t g = 1; g < len; ++g) {
    smallest = std::min(smallest, Count(q_[g]));
    largest = std::max(largest, Count(q_[g]));
  }
  SubsetTestBound bound(q_.Words(), smallest, largest);
  // Every group of the next list has at least one member more than the
  // smallest group of this one.
  const int64_t bytesPerNewGroup = SearchMemory::GroupBytes(smallest + 1, q_.Words(), q_.Cohort().Row(0, 1) != nullptr);
  int64_t kept = 0;
  for (Block& block : blocks_) {
    budget.Progress(progressShare * PairsOfRows(0, block.begin, len) / allPairs);
    FindPartners(block);
    Bound(block, bound, budget, pairTests, bytesPerNewGroup);
    const int64_t size = static_cast<int64_t>(block.partners.size());
    const int64_t bytes = 4 * size + 8 * static_cast<int64_t>(block.starts.size());
    block.kept = kept + size <= work_.keptPairs && memory_.Fits(static_cast<double>(bytes));
    if (block.kept) {
      kept += size;
      memory_.Take(bytes);
      heldBytes_ += bytes;
    } else {
      std::vector<uint32_t>().swap(block.partners);
      std::vector<size_t>().swap(block.starts);
    }
  }
}

void RoundPlan::FindPartners(Block& block) const {
  const size_t rows = block.end - block.begin, len = q_.Size();
  std::vector<std::vector<uint32_t>> byRow(rows);
  ParallelChunks(static_cast<int64_t>(rows), work_.threads, [&](int64_t first, int64_t last) {
    IntegerArray scratch;
    std::vector<uint64_t> failing(static_cast<size_t>(q_.Words()));
    std::vector<uint32_t> maybe;
    for (int64_t r = first; r < last; ++r) {
      const size_t k = block.begin + static_cast<size_t>(r);
      std::vector<uint32_t>& partners = byRow[static_cast<size_t>(r)];
      if (!q_.FailingWith(k, failing.data())) {
        for (size_t l = k + 1; l < len; ++l)
          if (UnionPasses(k, l, scratch)) partners.push_back(static_cast<uint32_t>(l));
        continue;
      }
      if (!GroupsOfAllowedMembers(k, failing.data(), maybe)) {
        for (size_t l = k + 1; l < len; ++l)
          if (!q_.HoldsAnyOf(l, failing.data()) && UnionPasses(k, l, scratch))
            partners.push_back(static_cast<uint32_t>(l));
        continue;
      }
      for (const uint32_t l : maybe)
        if (UnionPasses(k, l, scratch)) partners.push_back(l);
    }
  });
  block.starts.assign(rows + 1, 0);
  for (size_t r = 0; r < rows; ++r) block.starts[r + 1] = block.starts[r] + byRow[r].size();
  block.partners.clear();
  block.partners.reserve(block.starts[rows]);
  for (const auto& row : byRow) block.partners.insert(block.partners.end(), row.begin(), row.end());
}

// A group after k with no failing member starts with an allowed one. When
// the groups starting with allowed members are few against the rest of the
// row, maybe gets those without a failing member, ascending; otherwise
// false (the row is better scanned).
bool RoundPlan::GroupsOfAllowedMembers(size_t k, const uint64_t* failing, std::vector<uint32_t>& maybe) const {
  const size_t rest = q_.Size() - k - 1;
  size_t visits = 0;
  const auto after = [k](const std::vector<uint32_t>& list) {
    return std::upper_bound(list.begin(), list.end(), static_cast<uint32_t>(k));
  };
  const auto forEachAllowed = [&](auto&& f) {
    for (int w = 0; w < q_.Words(); ++w)
      for (uint64_t allowed = ~failing[w]; allowed != 0; allowed &= allowed - 1) f(w * 64 + std::countr_zero(allowed));
  };
  forEachAllowed([&](int p) {
    const std::vector<uint32_t>& list = q_.StartingWith(p);
    visits += static_cast<size_t>(list.end() - after(list));
  });
  if (visits * 2 > rest) return false;
  maybe.clear();
  forEachAllowed([&](int p) {
    const std::vector<uint32_t>& list = q_.StartingWith(p);
    for (auto l = after(list); l != list.end(); ++l)
      if (!q_.HoldsAnyOf(*l, failing)) maybe.push_back(*l);
  });
  std::sort(maybe.begin(), maybe.end());
  return true;
}

bool RoundPlan::UnionPasses(size_t k, size_t l, IntegerArray& scratch) const {
  if (!groupSets_.empty()) {
    const size_t stride = static_cast<size_t>(sets_.Stride());
    return sets_.Compatible(&groupSets_[k * stride], &groupSets_[l * stride]);
  }
  MergeSortedUnion(q_[k], q_[l], scratch);
  return SibshipCompatible(scratch, genotypes_);
}

// The block's unions into the bound, row after row, each row checked
// against the budget, the limit of candidate groups and the memory.
void RoundPlan::Bound(const Block& block, SubsetTestBound& bound, const SearchBudget& budget, double pairTests,
                      int64_t bytesPerNewGroup) const {
  for (size_t k = block.begin; k < block.end; ++k) {
    const size_t r = k - block.begin;
    for (size_t p = block.starts[r]; p < block.starts[r + 1]; ++p) bound.Add(q_.Bits(k), q_.Bits(block.partners[p]));
    if (bound.Groups() > kMaxCandidateGroups) ThrowTooManyGroups(budget.Members());
    memory_.Reserve(static_cast<double>(bound.Groups()) * static_cast<double>(bytesPerNewGroup));
    budget.Reserve(pairTests + bound.Tests());
  }
}

std::span<const uint32_t> RoundPlan::Partners(size_t k) {
  while (blocks_[current_].end <= k) {
    Block& done = blocks_[current_++];
    if (!done.kept) {
      std::vector<uint32_t>().swap(done.partners);
      std::vector<size_t>().swap(done.starts);
    }
  }
  Block& block = blocks_[current_];
  if (block.starts.empty()) FindPartners(block);
  const size_t r = k - block.begin;
  return {block.partners.data() + block.starts[r], block.starts[r + 1] - block.starts[r]};
}

}  // namespace tav::sibsearch
