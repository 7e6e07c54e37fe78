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

}  // namespace tav
