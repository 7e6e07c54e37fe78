// A lower bound of the subset tests a merging round spends, fed the round's
// compatible unions in the round's order. Before union t the round has spent
// the size of its new list at each earlier union; a union is added to that
// list exactly when no earlier union holds it. Internal to siblings/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tav::sibsearch {

// 64-bit keys (never 0) in open addressing.
class KeySet {
 public:
  KeySet() : slots_(1024, 0) {}
  // True when key was new.
  bool Insert(uint64_t key);
  bool Contains(uint64_t key) const;
  size_t Size() const { return size_; }
  void Clear();

 private:
  void Grow();
  std::vector<uint64_t> slots_;  // 0 = empty; a power of two long
  size_t size_ = 0;
};

class SubsetTestBound {
 public:
  // words: of a union's bits; the sizes of the round's smallest and largest group.
  SubsetTestBound(int words, int smallestGroup, int largestGroup);
  void Add(const uint64_t* a, const uint64_t* b);
  // At least the subset tests of the unions added so far.
  double Tests() const { return tests_; }
  // At least the size of the new list after the unions added so far.
  size_t Groups() const;

  // Keys of the covered subsets beyond which the count stops being exact.
  static constexpr size_t kMaxCovered = size_t{1} << 21;

 private:
  void CountExactly(uint64_t key, const int* positions, int size);
  void CountLargest(uint64_t key, int size);
  int words_;
  double tests_ = 0;
  // Exact while every union's subsets of the smallest union size or more
  // are few: a union is new unless covered_ holds it, and a new union
  // covers all those subsets of itself.
  bool exact_;
  int smallestUnion_;
  KeySet covered_;
  size_t added_ = 0;
  // Otherwise: the list holds every distinct union that was the largest of
  // the unions so far when it came (none before it could hold it), and
  // never shrinks.
  int largest_ = 0;
  KeySet largestSets_;
  size_t earlierLargest_ = 0;  // counted at smaller largest sizes
};

}  // namespace tav::sibsearch
