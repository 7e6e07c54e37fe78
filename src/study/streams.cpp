#include "study/study.h"

namespace tav {

namespace {
// The generator's step: state := state * kMultiplier + kIncrement (mod 2^32).
constexpr uint32_t kMultiplier = 134775813u;
constexpr uint32_t kIncrement = 1u;
}  // namespace

uint32_t ReadSeed(const std::string& text) {
  const std::string t = Trim(text);
  bool digits = !t.empty() && t.size() <= 10;
  for (const char c : t) digits = digits && c >= '0' && c <= '9';
  if (digits && std::stoull(t) <= 0xFFFFFFFFull) return static_cast<uint32_t>(std::stoull(t));
  throw EInvalidInt("Seed: '" + text + "' is not an integer from 0 to 4294967295");
}

uint32_t AdvanceGenerator(uint32_t state, uint64_t steps) {
  // Square-and-multiply on the affine map x -> m x + c: (m, c) composed with
  // itself is (m^2, m c + c).
  uint32_t m = kMultiplier, c = kIncrement;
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

UniformGenerator ReplicateGenerator(uint32_t seed, int r, int K) {
  const uint64_t spacing = (uint64_t{1} << 32) / static_cast<uint64_t>(K);
  UniformGenerator g;
  g.seed = AdvanceGenerator(seed, static_cast<uint64_t>(r - 1) * spacing);
  return g;
}

}  // namespace tav
