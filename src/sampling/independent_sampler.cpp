#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "sampling/sampling.h"

namespace tav {

namespace {

double Largest(const RealArray& weights, int m) {
  double largest = weights[1];
  for (int i = 2; i <= m; ++i) largest = std::max(largest, weights[i]);
  return largest;
}

// The cumulative probabilities F[1..m] of the scan: powers relative to the
// largest weight, the total summed in index order, then F added up in index
// order. cumulative receives m values (F[1] first).
void CumulativeWeights(const RealArray& weights, int m, double* cumulative) {
  const double largest = Largest(weights, m);
  double total = 0;
  for (int i = 1; i <= m; ++i) total += std::exp2(weights[i] - largest);
  double F = std::exp2(weights[1] - largest) / total;
  cumulative[0] = F;
  for (int i = 2; i <= m; ++i) {
    F = F + std::exp2(weights[i] - largest) / total;
    cumulative[i - 1] = F;
  }
}

// The scan's index for u: the first i with u <= F[i], or m. F never decreases,
// so a binary search over F[1..m-1] finds the same index.
int SearchCumulative(const double* cumulative, int m, double u) {
  const double* hit = std::lower_bound(cumulative, cumulative + (m - 1), u);
  return static_cast<int>(hit - cumulative) + 1;
}

struct CumulativeTable {
  std::vector<double> values;  // all lists back to back
  std::vector<size_t> start;   // start[k]: offset of list k
};

CumulativeTable BuildCumulativeTable(const LikListList& lists, bool edgeCode) {
  CumulativeTable table;
  const int n = Count(lists);
  table.start.assign(static_cast<size_t>(n) + 2, 0);
  for (int k = 1; k <= n; ++k) table.start[k + 1] = table.start[k] + static_cast<size_t>(Count(lists[k].pairs));
  table.values.resize(table.start[n + 1]);
  for (int k = 1; k <= n; ++k) {
    const RealArray& w = edgeCode ? lists[k].adjustedLogLik : lists[k].logLik;
    CumulativeWeights(w, Count(lists[k].pairs), table.values.data() + table.start[k]);
  }
  return table;
}

void ShowProgress(const ProgressCallback& progress, int percent) {
  if (progress) progress(IntToStr(percent) + "%");
}

}  // namespace

int SampleByLog2Weight(const RealArray& weights, UniformGenerator& generator) {
  const double u = generator.Draw();
  const int m = Count(weights);
  const double largest = Largest(weights, m);
  double total = 0;
  for (int i = 1; i <= m; ++i) total += std::exp2(weights[i] - largest);
  double F = std::exp2(weights[1] - largest) / total;
  int i = 1;
  while (u > F && i < m) {
    ++i;
    F = F + std::exp2(weights[i] - largest) / total;
  }
  return i;
}

void SampleIndependentPosterior(const LikListList& lists, TraceObj& trace, bool edgeCode,
                                const DemographicObj& demographic, UniformGenerator& generator,
                                const ProgressCallback& progress) {
  ShowProgress(progress, 0);
  const int n = Count(lists);
  const int N = trace.sampleCount;
  const int step = std::max(N / 100, 1);
  int tick = 0;
  const CumulativeTable table = BuildCumulativeTable(lists, edgeCode);
  PedigreeType pedigree(static_cast<size_t>(n) + 1);
  for (int j = 1; j <= N; ++j) {
    double score = 0;
    for (int k = 1; k <= n; ++k) {
      const LikList& list = lists[k];
      const RealArray& w = edgeCode ? list.adjustedLogLik : list.logLik;
      const int i = SearchCumulative(table.values.data() + table.start[k], Count(list.pairs), generator.Draw());
      pedigree[k] = list.pairs[i];
      score = score + w[i];
    }
    RecordSampleStatistics(trace, pedigree, demographic, score);
    if (j % step == 0) ShowProgress(progress, std::min(++tick, 100));
  }
  ShowProgress(progress, 100);
}

}  // namespace tav
