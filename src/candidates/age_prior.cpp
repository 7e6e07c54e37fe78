// The soft age prior: how often a parent is d years older than its offspring,
// from the confident best entries of lists built over every difference.
//
// Why the weights: every candidate of the wide window starts at weight 1, so
// an individual expects M candidates (M their mean number). The prior keeps
// that mass and spreads it by the observed share P(d) of parents at
// difference d over the N(d) candidates at that difference (both means over
// the offspring): w(d) = M P(d) / N(d), so that the sum over d of N(d) w(d) is
// M again. P(d) counts each confident link (half a link added to every
// difference, so none is impossible), by the parent's sex where sexes are used.
#include <algorithm>
#include <cmath>

#include "candidates/candidates.h"

namespace tav {

namespace {

int SexIndex(const DemographicObj& d, bool useSex, int32_t p) {
  return useSex && d.hasSexes ? std::clamp(d.sexes[static_cast<size_t>(p)], 0, 2) : 0;
}

bool Known(const DemographicObj& d, int32_t i) { return d.ages[static_cast<size_t>(i)] >= 0; }

}  // namespace

AgePrior EstimateAgePrior(const LikListList& firstPass, const DemographicObj& d, bool useSex, int lo, int hi) {
  AgePrior prior;
  prior.lo = lo;
  prior.hi = std::max(lo, hi);
  const size_t width = static_cast<size_t>(prior.hi - prior.lo + 1);
  std::vector<double> links[3] = {std::vector<double>(width, 0.5), std::vector<double>(width, 0.5),
                                  std::vector<double>(width, 0.5)};
  const int n = Count(firstPass);
  for (int i = 1; i <= n; ++i) {
    const LikList& list = firstPass[static_cast<size_t>(i)];
    if (list.pairs.size() < 2 || !Known(d, i)) continue;
    double founder = 0;
    bool haveFounder = false;
    for (size_t k = 1; k < list.pairs.size(); ++k)
      if (list.pairs[k].parent1 == 0 && list.pairs[k].parent2 == 0) founder = list.logLik[k], haveFounder = true;
    const ParentPair& best = list.pairs[1];
    if (!haveFounder || (best.parent1 == 0 && best.parent2 == 0) ||
        (list.logLik[1] - founder) * std::log10(2.0) < kAgePriorLod)
      continue;
    for (const int32_t p : {best.parent1, best.parent2}) {
      if (p <= 0 || !Known(d, p)) continue;
      const int diff = d.ages[static_cast<size_t>(p)] - d.ages[static_cast<size_t>(i)];
      if (diff < prior.lo || diff > prior.hi) continue;
      links[SexIndex(d, useSex, p)][static_cast<size_t>(diff - prior.lo)] += 1;
      if (SexIndex(d, useSex, p) != 0) links[0][static_cast<size_t>(diff - prior.lo)] += 1;
      ++prior.links;
    }
  }
  // Mean candidates per offspring at each difference, and inside the window.
  std::vector<double> candidates(width, 0.0);
  double inside = 0;
  int offspring = 0;
  for (int i = 1; i <= n; ++i) {
    if (!Known(d, i)) continue;
    ++offspring;
    for (int p = 1; p <= n; ++p) {
      if (p == i || !Known(d, p)) continue;
      const int diff = d.ages[static_cast<size_t>(p)] - d.ages[static_cast<size_t>(i)];
      if (diff >= prior.lo && diff <= prior.hi) candidates[static_cast<size_t>(diff - prior.lo)] += 1;
      if (diff >= d.ageDifferenceMin && diff <= d.ageDifferenceMax) inside += 1;
    }
  }
  const double m = offspring ? inside / offspring : 0;
  for (int s = 0; s < 3; ++s) {
    double total = 0;
    for (const double c : links[s]) total += c;
    prior.log2Weight[s].assign(width, 0.0);
    for (size_t k = 0; k < width; ++k) {
      const double n_d = offspring ? candidates[k] / offspring : 0;
      const double w = n_d > 0 && m > 0 ? m * (links[s][k] / total) / n_d : 1;
      prior.log2Weight[s][k] = std::log2(w);
    }
  }
  return prior;
}

void ApplyAgePrior(LikListList& lists, const DemographicObj& d, bool useSex, const AgePrior& prior) {
  for (int i = 1; i < static_cast<int>(lists.size()); ++i) {
    if (!Known(d, i)) continue;
    LikList& list = lists[static_cast<size_t>(i)];
    for (size_t k = 1; k < list.pairs.size(); ++k) {
      double add = 0;
      for (const int32_t p : {list.pairs[k].parent1, list.pairs[k].parent2}) {
        if (p <= 0 || !Known(d, p)) continue;
        const int diff = d.ages[static_cast<size_t>(p)] - d.ages[static_cast<size_t>(i)];
        if (diff < prior.lo || diff > prior.hi) continue;
        add += prior.log2Weight[SexIndex(d, useSex, p)][static_cast<size_t>(diff - prior.lo)];
      }
      list.logLik[k] += add;
      list.adjustedLogLik[k] += add;
    }
  }
}

}  // namespace tav
