/*
 * Reads seed texts strictly and gives each replicate its own generator.
 */
#include "study/study.h"

namespace tav {

uint32_t ReadSeed(const std::string& text) {
  const std::string t = Trim(text);
  // At most ten digits, leading zeros included, so stoull cannot overflow before the range check.
  bool digits = !t.empty() && t.size() <= 10;
  for (const char c : t) digits = digits && c >= '0' && c <= '9';
  if (digits && std::stoull(t) <= 0xFFFFFFFFull) return static_cast<uint32_t>(std::stoull(t));
  throw EInvalidInt("Seed: '" + text + "' is not an integer from 0 to 4294967295");
}

UniformGenerator ReplicateGenerator(uint32_t seed, int r, int K) { return StreamGenerator(seed, r, K); }

}  // namespace tav
