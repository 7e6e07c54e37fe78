#include "siblings/subset_bound.h"

#include <algorithm>
#include <bit>

namespace tav::sibsearch {

namespace {

// A set's key is the XOR of its members' keys, so the key of a subset is
// the set's key with the removed members' keys XORed out. Two sets sharing
// a key can only lower the counts, which keeps the bound a lower one.
uint64_t MemberKey(int position) {
  uint64_t x = static_cast<uint64_t>(position) + 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

uint64_t NonZero(uint64_t key) { return key == 0 ? 1 : key; }

double Binomial(int n, int k) {
  double c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

// The subsets of a union of at least the smallest union size: few enough to
// cover them all for every union of the round, each at most three members
// smaller than the union.
constexpr double kMaxSubsetsPerUnion = 64;
constexpr int kMaxRemoved = 3;

}  // namespace

bool KeySet::Insert(uint64_t key) {
  const size_t mask = slots_.size() - 1;
  for (size_t s = key & mask;; s = (s + 1) & mask) {
    if (slots_[s] == key) return false;
    if (slots_[s] != 0) continue;
    slots_[s] = key;
    if (++size_ * 2 > slots_.size()) Grow();
    return true;
  }
}

bool KeySet::Contains(uint64_t key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t s = key & mask; slots_[s] != 0; s = (s + 1) & mask)
    if (slots_[s] == key) return true;
  return false;
}

void KeySet::Clear() {
  std::fill(slots_.begin(), slots_.end(), 0);
  size_ = 0;
}

void KeySet::Grow() {
  std::vector<uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  size_ = 0;
  for (const uint64_t key : old)
    if (key != 0) Insert(key);
}

SubsetTestBound::SubsetTestBound(int words, int smallestGroup, int largestGroup)
    : words_(words), smallestUnion_(smallestGroup + 1) {
  const int largestUnion = 2 * largestGroup;
  double subsets = 0;
  for (int k = smallestUnion_; k <= largestUnion; ++k) subsets += Binomial(largestUnion, k);
  exact_ = largestUnion - smallestUnion_ <= kMaxRemoved && subsets <= kMaxSubsetsPerUnion;
}

size_t SubsetTestBound::Groups() const {
  return exact_ ? added_ : std::max(added_, earlierLargest_ + largestSets_.Size());
}

void SubsetTestBound::Add(const uint64_t* a, const uint64_t* b) {
  tests_ += static_cast<double>(Groups());
  int positions[64];
  int size = 0;
  uint64_t key = 0;
  for (int w = 0; w < words_; ++w)
    for (uint64_t word = a[w] | b[w]; word != 0; word &= word - 1) {
      const int p = w * 64 + std::countr_zero(word);
      key ^= MemberKey(p);
      if (size < 64) positions[size] = p;
      ++size;
    }
  if (exact_ && size <= 64) CountExactly(key, positions, size);
  if (!exact_) CountLargest(key, size);
}

void SubsetTestBound::CountExactly(uint64_t key, const int* positions, int size) {
  if (covered_.Contains(NonZero(key))) {
    CountLargest(key, size);
    return;
  }
  ++added_;
  CountLargest(key, size);
  // Every subset left by removing up to size - smallestUnion_ members (at
  // most kMaxRemoved).
  const int removable = size - smallestUnion_;
  covered_.Insert(NonZero(key));
  for (int i = 0; i < size && removable >= 1; ++i) {
    const uint64_t one = key ^ MemberKey(positions[i]);
    covered_.Insert(NonZero(one));
    for (int j = i + 1; j < size && removable >= 2; ++j) {
      const uint64_t two = one ^ MemberKey(positions[j]);
      covered_.Insert(NonZero(two));
      for (int k = j + 1; k < size && removable >= 3; ++k) covered_.Insert(NonZero(two ^ MemberKey(positions[k])));
    }
  }
  if (covered_.Size() > kMaxCovered) {  // from here on the weaker count, from what was added
    exact_ = false;
    covered_ = KeySet();
  }
}

void SubsetTestBound::CountLargest(uint64_t key, int size) {
  if (size < largest_) return;
  if (size > largest_) {
    earlierLargest_ += largestSets_.Size();
    largestSets_.Clear();
    largest_ = size;
  }
  largestSets_.Insert(NonZero(key));
}

}  // namespace tav::sibsearch
