// Round ticks for the plots of the windows and the axes of a score trace.
#include <algorithm>
#include <cmath>

#include "results/results.h"

namespace tav {

// Takes the first of 1, 2, 5 or 10 times a power of ten that reaches the rough step, then moves
// both ends out to its multiples: 0 to 37 with most 8 gives rough 4.625, step 5, axis 0 to 40.
AxisTicks RoundTicks(double lo, double hi, int most, bool whole) {
  AxisTicks t;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return t;
  if (lo > hi) std::swap(lo, hi);
  // A flat range is widened first, as log10 of a zero step is not finite.
  if (hi - lo < 1e-12)
    lo -= whole ? 1 : std::max(1e-6, std::fabs(lo) * 0.01), hi += whole ? 1 : std::max(1e-6, std::fabs(hi) * 0.01);
  most = std::max(1, most);
  const double rough = (hi - lo) / most;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= rough * (1 - 1e-9)) break;
  }
  if (whole) step = std::max(1.0, std::round(step));
  t.step = step;
  t.lo = std::floor(lo / step + 1e-9) * step;
  t.hi = std::ceil(hi / step - 1e-9) * step;
  // Step 0.05 gives ceil(1.30) = 2 decimals.
  t.decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return t;
}

ScoreTraceAxes ScoreTracePlot(const ScoreTrace& trace) {
  // Bounds with nothing to start from begin inverted, so without points they fail the tests below
  // and that axis keeps its defaults.
  double xLo = trace.chain ? 0 : HUGE_VAL, xHi = trace.chain ? trace.burnIn : -HUGE_VAL;
  double yLo = trace.hasOptimal ? trace.optimal : HUGE_VAL, yHi = trace.hasOptimal ? trace.optimal : -HUGE_VAL;
  for (size_t k = 0; k < std::min(trace.x.size(), trace.y.size()); ++k) {
    xLo = std::min(xLo, trace.x[k]), xHi = std::max(xHi, trace.x[k]);
    yLo = std::min(yLo, trace.y[k]), yHi = std::max(yHi, trace.y[k]);
  }
  ScoreTraceAxes a;
  if (xLo <= xHi) a.x = RoundTicks(xLo, xHi, 8, true);
  if (yLo <= yHi) a.y = RoundTicks(yLo, yHi);
  a.markPoints = trace.x.size() <= kMarkedPoints;
  return a;
}

}  // namespace tav
