#include <bit>

#include "core/threads.h"
#include "siblings/search_parts.h"

namespace tav::sibsearch {

// A lower bound of the subset tests of a round, fed its compatible unions in
// the round's order. Before union t the round has spent the size of its new
// list at each earlier union, and that list holds every distinct union of
// the largest size met so far (such a union has no superset among the
// unions before it, so it was added). Distinct unions are counted by a
// 64-bit hash of their bits: a collision can only lower the count, so the
// bound stays a lower one.
class SubsetTestBound {
 public:
  explicit SubsetTestBound(int words) : words_(words), slots_(1024, 0) {}
  void Add(const uint64_t* a, const uint64_t* b) {
    tests_ += static_cast<double>(distinct_);
    int size = 0;
    uint64_t hash = 0x9e3779b97f4a7c15ULL;
    for (int w = 0; w < words_; ++w) {
      const uint64_t word = a[w] | b[w];
      size += std::popcount(word);
      hash = Mix(hash ^ word);
    }
    if (size < top_) return;
    if (size > top_) {
      top_ = size;
      std::fill(slots_.begin(), slots_.end(), 0);
      distinct_ = 0;
    }
    Insert(hash == 0 ? 1 : hash);
  }
  double Tests() const { return tests_; }
  size_t Distinct() const { return distinct_; }

 private:
  static uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  void Insert(uint64_t key) {
    const size_t mask = slots_.size() - 1;
    for (size_t s = key & mask;; s = (s + 1) & mask) {
      if (slots_[s] == key) return;
      if (slots_[s] != 0) continue;
      slots_[s] = key;
      if (++distinct_ * 2 > slots_.size()) Grow();
      return;
    }
  }
  void Grow() {
    std::vector<uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    distinct_ = 0;
    for (const uint64_t key : old)
      if (key != 0) Insert(key);
  }
  int words_;
  int top_ = 0;
  double tests_ = 0;
  size_t distinct_ = 0;
  std::vector<uint64_t> slots_;  // open addressing, 0 = empty, a power of two long
};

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
                     double progressShare)
    : q_(q), genotypes_(genotypes), sets_(q.Cohort().Sets()), work_(work) {
  const size_t len = q.Size();
  if (len < 2) return;
  work_.threads = ThreadCount(work.threads, static_cast<int64_t>(len));
  const size_t stride = static_cast<size_t>(sets_.Stride());
  if (static_cast<double>(len) * static_cast<double>(stride) * 8 <= static_cast<double>(work_.setBytes)) {
    groupSets_.assign(len * stride, 0);
    ParallelChunks(static_cast<int64_t>(len), work_.threads, [&](int64_t first, int64_t last) {
      for (auto g = static_cast<size_t>(first); g < static_cast<size_t>(last); ++g)
        for (int i = 1; i <= Count(q[g]); ++i) {
          const uint64_t* member = sets_.Member(q.Cohort().PositionOf(q[g][i]));
          for (size_t w = 0; w < stride; ++w) groupSets_[g * stride + w] |= member[w];
        }
    });
  }
  // Blocks of about pairsPerBlock tests per thread, so that each block ends
  // soon enough for a progress report and the bound's check.
  const double perBlock = static_cast<double>(work_.pairsPerBlock) * work_.threads;
  for (size_t begin = 0; begin + 1 < len;) {
    size_t end = begin + 1;
    while (end + 1 < len && PairsOfRows(begin, end, len) < perBlock) ++end;
    blocks_.push_back(Block{begin, end, {}, {}, false});
    begin = end;
  }
  const double pairTests = static_cast<double>(len - 1) * (static_cast<double>(len) + 2) / 2;
  budget.Reserve(pairTests);
  const double allPairs = PairsOfRows(0, len - 1, len);
  SubsetTestBound bound(q.Words());
  int64_t kept = 0;
  for (Block& block : blocks_) {
    budget.Progress(progressShare * PairsOfRows(0, block.begin, len) / allPairs);
    FindPartners(block);
    Bound(block, bound);
    if (bound.Distinct() > kMaxCandidateGroups) ThrowTooManyGroups(budget.Members());
    budget.Reserve(pairTests + bound.Tests());
    const int64_t size = static_cast<int64_t>(block.partners.size());
    block.kept = kept + size <= work_.keptPairs;
    if (block.kept) {
      kept += size;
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
    for (int64_t r = first; r < last; ++r) {
      const size_t k = block.begin + static_cast<size_t>(r);
      const bool filter = q_.FailingWith(k, failing.data());
      for (size_t l = k + 1; l < len; ++l) {
        if (filter && q_.HoldsAnyOf(l, failing.data())) continue;
        if (UnionPasses(k, l, scratch)) byRow[static_cast<size_t>(r)].push_back(static_cast<uint32_t>(l));
      }
    }
  });
  block.starts.assign(rows + 1, 0);
  for (size_t r = 0; r < rows; ++r) block.starts[r + 1] = block.starts[r] + byRow[r].size();
  block.partners.clear();
  block.partners.reserve(block.starts[rows]);
  for (const auto& row : byRow) block.partners.insert(block.partners.end(), row.begin(), row.end());
}

bool RoundPlan::UnionPasses(size_t k, size_t l, IntegerArray& scratch) const {
  if (!groupSets_.empty()) {
    const size_t stride = static_cast<size_t>(sets_.Stride());
    return sets_.Compatible(&groupSets_[k * stride], &groupSets_[l * stride]);
  }
  MergeSortedUnion(q_[k], q_[l], scratch);
  return SibshipCompatible(scratch, genotypes_);
}

void RoundPlan::Bound(const Block& block, SubsetTestBound& bound) const {
  for (size_t k = block.begin; k < block.end; ++k) {
    const size_t r = k - block.begin;
    for (size_t p = block.starts[r]; p < block.starts[r + 1]; ++p) bound.Add(q_.Bits(k), q_.Bits(block.partners[p]));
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
