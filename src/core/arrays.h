// One-based arrays: an array of n items has length n + 1 and uses indices
// 1..n; element 0 is allocated, zero and ignored unless a record gives it a role.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

using RealArray = std::vector<double>;
using IntegerArray = std::vector<int32_t>;
using BooleanArray = std::vector<uint8_t>;  // one byte per flag, no bit packing
using StringArray = std::vector<std::string>;
using IntegerMatrix = std::vector<IntegerArray>;
using RealMatrix = std::vector<RealArray>;
using IntegerArrayList = std::vector<IntegerArray>;

struct IntPair {
  int32_t first = 0;
  int32_t second = 0;
};
using PairArray = std::vector<IntPair>;

// The count of a one-based array: its last index.
template <class A>
inline int Count(const A& a) {
  return a.empty() ? 0 : static_cast<int>(a.size()) - 1;
}

// A fresh one-based array of n items, all zero.
template <class A>
inline A NewArray(int n) {
  return A(static_cast<size_t>(n < 0 ? 0 : n) + 1);
}

// Appends one item and returns its index.
template <class A, class T>
inline int Append(A& a, const T& item) {
  if (a.empty()) a.resize(1);
  a.push_back(item);
  return Count(a);
}

}  // namespace tav
