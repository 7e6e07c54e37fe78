// The sampled fraction of parents that makes replicates look like the data.
//
// A job's assigned pedigree holds false links beside the true ones, so its
// filled share of parent slots overstates how completely the parents were
// sampled. Replicates simulated at fraction f (the reference thinned to f x
// 2n links, the other slots filled with unsampled parents) are given to the
// same job; the fraction wanted is the one at which they are assigned as
// many links as the data were. The assigned count falls as f falls (fewer
// true links, though more false ones), so a secant search from the filled
// share finds it in a few steps. Every step runs the same pilot streams, so
// the differences between steps are those of f, not of the draws.
#include <algorithm>
#include <cmath>

#include "study/study.h"

namespace tav {

namespace {

constexpr int kSteps = 4;  // pilot studies at most

double MeanAssigned(const std::vector<ReplicateScore>& scores) {
  int64_t links = 0;
  for (const ReplicateScore& s : scores) links += s.assignedLinks;
  return scores.empty() ? 0 : static_cast<double>(links) / static_cast<double>(scores.size());
}

double Rounded(double f) { return std::round(1000.0 * f) / 1000.0; }

}  // namespace

SampledFractionEstimate EstimateSampledFraction(const StudyInputs& base, int64_t observedLinks, double upper,
                                                int pilots, const std::function<void(int, int)>& progress) {
  StudyInputs in = base;
  in.replicates = pilots;
  in.first = 1;
  in.last = pilots;
  in.seed = base.seed ^ 0x5bd1e995u;  // streams of their own, apart from the study's replicates
  SampledFractionEstimate e;
  const double observed = static_cast<double>(observedLinks);
  auto assigned = [&](double f) {
    in.sampledFraction = f;
    const int step = static_cast<int>(e.steps.size());
    const double a = MeanAssigned(RunStudyReplicates(in, [&](int done, int) {
      if (progress) progress(step * pilots + done, kSteps * pilots);
    }));
    e.steps.push_back({f, a});
    return a;
  };
  const double low = std::min(upper, 0.01);
  double f0 = upper, a0 = assigned(f0);
  e.fraction = f0;
  e.assigned = a0;
  if (a0 <= observed || observed <= 0) return e;  // the filled share already does
  double f1 = std::clamp(Rounded(f0 * observed / a0), low, upper), a1 = assigned(f1);
  while (static_cast<int>(e.steps.size()) < kSteps && std::abs(a1 - observed) > 0.01 * observed && a1 != a0) {
    const double f2 = std::clamp(Rounded(f1 + (observed - a1) * (f1 - f0) / (a1 - a0)), low, upper);
    if (f2 == f1) break;
    f0 = f1, a0 = a1;
    f1 = f2, a1 = assigned(f1);
  }
  // The step nearest the observed count.
  for (const SampledFractionStep& s : e.steps)
    if (std::abs(s.assigned - observed) < std::abs(e.assigned - observed))
      e.fraction = s.fraction, e.assigned = s.assigned;
  return e;
}

}  // namespace tav
