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

// The scan's normalisation of one list: powers are taken relative to the
// largest weight and divided by their total, summed in index order.
struct ScanScale {
  double largest = 0;
  double total = 0;
};

ScanScale ScaleOf(const RealArray& weights, int m) {
  ScanScale scale{Largest(weights, m), 0};
  for (int i = 1; i <= m; ++i) scale.total += std::exp2(weights[i] - scale.largest);
  return scale;
}

// F[1] of the scan, and F[i] from F[i - 1]: the same expressions everywhere,
// so a value computed during a draw equals the one a table holds.
double FirstCumulative(const RealArray& weights, const ScanScale& scale) {
  return std::exp2(weights[1] - scale.largest) / scale.total;
}
double NextCumulative(double F, const RealArray& weights, int i, const ScanScale& scale) {
  return F + std::exp2(weights[i] - scale.largest) / scale.total;
}

// The cumulative probabilities F[1..count] of the scan; cumulative receives
// count values (F[1] first).
void CumulativeWeights(const RealArray& weights, const ScanScale& scale, int count, double* cumulative) {
  if (count < 1) return;
  double F = FirstCumulative(weights, scale);
  cumulative[0] = F;
  for (int i = 2; i <= count; ++i) {
    F = NextCumulative(F, weights, i, scale);
    cumulative[i - 1] = F;
  }
}

// Expected values a draw computes past the kept ones: at most this many.
constexpr double kTailWork = 1.0 / 32;

// How many of F[1..m-1] (cumulative[0..m-2]) a list keeps: the fewest K for
// which a draw beyond F[K] is rare enough that computing F[K+1], F[K+2], ..
// on the spot costs at most kTailWork values on average. F[i] is computed
// when u > F[i - 1], with probability 1 - F[i - 1] (F[0] = 0), so the work
// of K is the sum of 1 - F[j] over j = K..m-2. A list whose weight lies in
// its first entries (a list sorted by the weights drawn from) keeps few.
int KeptCumulative(const double* cumulative, int m) {
  int kept = std::max(m - 1, 0);
  double work = 0;
  while (kept > 1) {
    work += std::max(0.0, 1.0 - cumulative[kept - 2]);  // 1 - F[kept - 1]
    if (work > kTailWork) break;
    --kept;
  }
  return kept;
}

// The leading cumulative probabilities of every list, back to back, and what
// a draw needs to go on past them.
struct CumulativeTable {
  struct List {
    size_t start = 0;  // offset of the list's first value
    int kept = 0;      // values kept: F[1..kept]
    ScanScale scale;
  };
  std::vector<double> values;
  std::vector<List> lists;  // entry k for list k
};

const RealArray& WeightsOf(const LikList& list, bool edgeCode) { return edgeCode ? list.adjustedLogLik : list.logLik; }

// Two passes: the first finds how many values each list keeps, the second
// fills a table of exactly that size.
CumulativeTable BuildCumulativeTable(const LikListList& lists, bool edgeCode) {
  CumulativeTable table;
  const int n = Count(lists);
  table.lists.resize(static_cast<size_t>(n) + 1);
  std::vector<double> full;
  size_t size = 0;
  for (int k = 1; k <= n; ++k) {
    const RealArray& w = WeightsOf(lists[k], edgeCode);
    const int m = Count(lists[k].pairs);
    CumulativeTable::List& entry = table.lists[static_cast<size_t>(k)];
    entry.start = size;
    if (m < 2) continue;  // one entry: drawn without looking at F
    entry.scale = ScaleOf(w, m);
    full.resize(static_cast<size_t>(m));
    CumulativeWeights(w, entry.scale, m - 1, full.data());
    entry.kept = KeptCumulative(full.data(), m);
    size += static_cast<size_t>(entry.kept);
  }
  table.values.resize(size);
  for (int k = 1; k <= n; ++k) {
    const CumulativeTable::List& entry = table.lists[static_cast<size_t>(k)];
    CumulativeWeights(WeightsOf(lists[k], edgeCode), entry.scale, entry.kept, table.values.data() + entry.start);
  }
  return table;
}

// The scan's index for u in list k of m entries: the first i with
// u <= F[i], or m. F never decreases, so a binary search over the kept
// values finds it when u <= F[kept]; past them F is computed on.
int DrawIndex(const CumulativeTable& table, int k, const RealArray& weights, int m, double u) {
  if (m < 2) return m;
  const CumulativeTable::List& entry = table.lists[static_cast<size_t>(k)];
  const double* kept = table.values.data() + entry.start;
  const int last = entry.kept - 1;  // kept >= 1 for m >= 2
  if (u <= kept[last]) return static_cast<int>(std::lower_bound(kept, kept + last, u) - kept) + 1;
  double F = kept[last];
  for (int i = entry.kept + 1; i < m; ++i) {
    F = NextCumulative(F, weights, i, entry.scale);
    if (u <= F) return i;
  }
  return m;
}

void ShowProgress(const ProgressCallback& progress, int percent) {
  if (progress) progress(IntToStr(percent) + "%");
}

}  // namespace

int SampleByLog2Weight(const RealArray& weights, UniformGenerator& generator) {
  const double u = generator.Draw();
  const int m = Count(weights);
  const ScanScale scale = ScaleOf(weights, m);
  double F = FirstCumulative(weights, scale);
  int i = 1;
  while (u > F && i < m) {
    ++i;
    F = NextCumulative(F, weights, i, scale);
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
      const RealArray& w = WeightsOf(list, edgeCode);
      const int i = DrawIndex(table, k, w, Count(list.pairs), generator.Draw());
      pedigree[k] = list.pairs[i];
      score = score + w[i];
    }
    RecordSampleStatistics(trace, pedigree, demographic, score);
    if (j % step == 0) ShowProgress(progress, std::min(++tick, 100));
  }
  ShowProgress(progress, 100);
}

}  // namespace tav
