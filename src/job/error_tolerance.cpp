#include <cmath>

#include "job/job.h"

namespace tav {

int PoissonQuantile(double lambda, double p) {
  if (!(lambda > 0)) return 0;
  // Terms by recurrence from exp(-lambda); lambda stays small (a few errors per
  // individual), so the first term does not underflow in practice. The cap
  // ends the loop for a p the sum cannot reach in floating point.
  double term = std::exp(-lambda);
  double cumulative = term;
  int k = 0;
  const int cap = static_cast<int>(lambda + 50 * std::sqrt(lambda) + 50);
  while (cumulative < p && k < cap) {
    ++k;
    term *= lambda / k;
    cumulative += term;
  }
  return k;
}

ToleranceSuggestion SuggestTolerance(int loci, double dropoutRate, double miscallRate) {
  ToleranceSuggestion s;
  s.lambda = loci * (dropoutRate + 2 * miscallRate);
  s.maxDropout = PoissonQuantile(s.lambda, 0.95);
  s.maxMiscall = s.maxDropout;
  s.maxCombined = PoissonQuantile(s.lambda, 0.99);
  return s;
}

}  // namespace tav
