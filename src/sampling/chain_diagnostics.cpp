// Convergence diagnostics of several chains over their score traces.
#include <cmath>
#include <limits>
#include <numeric>

#include "sampling/mcmc.h"

namespace tav {

namespace {

// Marks a statistic that cannot be computed, as distinct from a real zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Mean(const double* x, size_t n) { return n ? std::accumulate(x, x + n, 0.0) / static_cast<double>(n) : kNaN; }

// Sample variance with n - 1; NaN below 2 values.
double Variance(const double* x, size_t n) {
  if (n < 2) return kNaN;
  const double m = Mean(x, n);
  double s = 0;
  for (size_t i = 0; i < n; ++i) s += (x[i] - m) * (x[i] - m);
  return s / static_cast<double>(n - 1);
}

// The autocovariance at lag t with the 1/n normalisation.
double Autocovariance(const std::vector<double>& x, double mean, size_t t) {
  // Dividing by the full length, not by the number of products, damps the noisy long lags.
  double s = 0;
  for (size_t i = 0; i + t < x.size(); ++i) s += (x[i] - mean) * (x[i + t] - mean);
  return s / static_cast<double>(x.size());
}

ChainSummary Summarise(const ChainTrace& c) {
  ChainSummary s;
  s.chain = c.chain;
  s.seed = c.seed;
  s.transitions = c.transitions;
  s.acceptedTransitions = c.acceptedTransitions;
  s.acceptanceRate = c.transitions ? static_cast<double>(c.acceptedTransitions) / static_cast<double>(c.transitions)
                                   : kNaN;
  s.samples = static_cast<int64_t>(c.scores.size());
  s.scoreMean = Mean(c.scores.data(), c.scores.size());
  s.scoreSd = std::sqrt(Variance(c.scores.data(), c.scores.size()));
  // Must be computed per chain, because autocorrelation has a meaning only within one sequence.
  s.scoreEss = EffectiveSampleSize(c.scores);
  return s;
}

// Expects each[k] to be the summary of chains[k]. Effective sizes are added up rather than
// estimated from the joined scores, where the jumps between chains would pass for autocorrelation.
// Mean and deviation do use the joined scores, so differences between chains widen the deviation.
ChainSummary Pool(const std::vector<ChainTrace>& chains, const std::vector<ChainSummary>& each) {
  ChainSummary all;
  std::vector<double> pooled;
  for (size_t k = 0; k < chains.size(); ++k) {
    all.transitions += each[k].transitions;
    all.acceptedTransitions += each[k].acceptedTransitions;
    all.scoreEss += each[k].scoreEss;
    pooled.insert(pooled.end(), chains[k].scores.begin(), chains[k].scores.end());
  }
  all.acceptanceRate =
      all.transitions ? static_cast<double>(all.acceptedTransitions) / static_cast<double>(all.transitions) : kNaN;
  all.samples = static_cast<int64_t>(pooled.size());
  all.scoreMean = Mean(pooled.data(), pooled.size());
  all.scoreSd = std::sqrt(Variance(pooled.data(), pooled.size()));
  return all;
}

}  // namespace

double EffectiveSampleSize(const std::vector<double>& trace) {
  const size_t n = trace.size();
  if (n == 0) return 0;
  const double mean = Mean(trace.data(), n);
  const double c0 = Autocovariance(trace, mean, 0);
  // A constant trace has no variance to divide by and counts as n; the negated test also catches
  // NaN.
  if (!(c0 > 0)) return static_cast<double>(n);
  // Pairs Gamma_k = rho(2k) + rho(2k + 1) while positive, each no larger than
  // the one before; tau = -1 + 2 sum Gamma_k.
  double sum = 0;
  double previous = std::numeric_limits<double>::infinity();
  for (size_t t = 0; t + 1 < n; t += 2) {
    double pair = (Autocovariance(trace, mean, t) + Autocovariance(trace, mean, t + 1)) / c0;
    if (!(pair > 0)) break;
    // Capping at the previous pair keeps noise in later lags from raising the sum again.
    pair = std::min(pair, previous);
    previous = pair;
    sum += pair;
  }
  // Uncorrelated scores give a sum near 1, hence tau near 1 and a result near n. The floor limits
  // the gain from alternating scores: for n = 99 tau is at least 0.5, so the result is at most
  // 198.
  const double tau = std::max(-1 + 2 * sum, 1.0 / std::log10(static_cast<double>(n) + 1));
  return static_cast<double>(n) / tau;
}

// Compares half-chains, so even a single chain can reveal a drift. Samples beyond the shortest
// trace are ignored, and fewer than 4 give NaN.
double SplitRHat(const std::vector<std::vector<double>>& traces) {
  if (traces.empty()) return kNaN;
  size_t shortest = traces.front().size();
  for (const auto& t : traces) shortest = std::min(shortest, t.size());
  const size_t n = shortest / 2;
  if (n < 2) return kNaN;
  std::vector<double> means, variances;
  for (const auto& t : traces) {
    const double* first = t.data();
    // For a shortest length of 9, n is 4 and the halves are samples 0..3 and 5..8.
    const double* second = t.data() + (shortest - n);  // the middle sample of an odd length is left out
    for (const double* half : {first, second}) {
      means.push_back(Mean(half, n));
      variances.push_back(Variance(half, n));
    }
  }
  const double w = Mean(variances.data(), variances.size());
  const double b = static_cast<double>(n) * Variance(means.data(), means.size());
  // Without variance inside the halves the ratio is undefined: equal constants count as agreement
  // (1), different ones as infinite disagreement.
  if (!(w > 0)) return b > 0 ? std::numeric_limits<double>::infinity() : 1.0;
  const double nd = static_cast<double>(n);
  // With n = 100, w = 2 and b = 20 this is sqrt((1.98 + 0.2) / 2), about 1.044.
  return std::sqrt(((nd - 1) / nd * w + b / nd) / w);
}

ChainDiagnostics DiagnoseChains(std::vector<ChainTrace> chains) {
  ChainDiagnostics d;
  for (const ChainTrace& c : chains) d.chains.push_back(Summarise(c));
  d.all = Pool(chains, d.chains);
  // The scores are moved out, so both the summaries and the pooling must come before this step,
  // and SplitRHat reads them from their new place.
  for (ChainTrace& c : chains) d.traces.push_back(std::move(c.scores));
  d.splitRHat = SplitRHat(d.traces);
  return d;
}

}  // namespace tav
