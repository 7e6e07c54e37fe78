// The one random source of the program.
#pragma once

#include <cstdint>

namespace tav {

// 32-bit linear congruential generator.
struct UniformGenerator {
  uint32_t seed = 0;
  double Draw() {
    seed = seed * 134775813u + 1u;
    return static_cast<double>(seed) / 4294967296.0;
  }
};

// The state after `steps` draws from `state`, in O(log steps).
inline uint32_t AdvanceGenerator(uint32_t state, uint64_t steps) {
  // Square-and-multiply on the affine map x -> m x + c: (m, c) composed with
  // itself is (m^2, m c + c).
  uint32_t m = 134775813u, c = 1u;
  uint32_t accM = 1, accC = 0;
  for (; steps; steps >>= 1) {
    if (steps & 1) {
      accM = accM * m;
      accC = accC * m + c;
    }
    c = c * m + c;
    m = m * m;
  }
  return accM * state + accC;
}

// Stream `index` of `count` (1 <= index <= count) derived from a state: the
// state advanced by (index - 1) * floor(2^32 / count) draws, so the streams
// are disjoint stretches of the generator's one full cycle while none draws
// more than 2^32 / count numbers. Stream 1 is the state itself.
inline UniformGenerator StreamGenerator(uint32_t state, int index, int count) {
  const uint64_t spacing = (uint64_t{1} << 32) / static_cast<uint64_t>(count);
  return UniformGenerator{AdvanceGenerator(state, static_cast<uint64_t>(index - 1) * spacing)};
}

}  // namespace tav
