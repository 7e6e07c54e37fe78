// The numbers behind the study plots, from the replicate scores.
#include <limits>

#include "study/study.h"

namespace tav {

namespace {

// NaN keeps "nothing counted" apart from a true fraction of 0.
double Fraction(int64_t numerator, int64_t denominator) {
  return denominator ? static_cast<double>(numerator) / static_cast<double>(denominator)
                     : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// With 8 correct links, 10 true ones and 16 assigned, recall is 0.8 and precision 0.5.
ReplicateAccuracy AccuracyOf(const ReplicateScore& score) {
  return {score.replicate, Fraction(score.exactlyRight, score.individuals),
          Fraction(score.correctLinks, score.trueLinks), Fraction(score.correctLinks, score.assignedLinks)};
}

std::vector<CalibrationPlotPoint> CalibrationPlot(const std::vector<ReplicateScore>& replicates) {
  const std::vector<CalibrationBin> totals = TotalBins(replicates);
  std::vector<CalibrationPlotPoint> points;
  for (int b = 0; b < kCalibrationBins; ++b) {
    const CalibrationBin& bin = totals[static_cast<size_t>(b)];
    // Empty bins are left out, so a point's index is not its bin number; its edges tell which bin
    // it came from.
    if (bin.assignments == 0) continue;
    points.push_back(
        {BinLow(b), BinHigh(b), MeanReported(replicates, b), Fraction(bin.right, bin.assignments), bin.assignments});
  }
  return points;
}

}  // namespace tav
