/*
 * Scores assigned parent pairs against a reference pedigree and turns the scores into a
 * calibration curve. ScoreAssignments compares each individual's pair and files it in the bin of
 * its reported frequency. IsotonicCalibration pools those bins over the replicates into points
 * whose fraction right never falls, and CalibratedProbability interpolates between the points.
 */
#include <algorithm>

#include "study/study.h"

namespace tav {

namespace {

// Bin edges in percent; the last bin holds exactly 100.
constexpr int kEdges[kCalibrationBins + 1] = {0,  5,  10, 15, 20, 25, 30, 35, 40, 45,  50, 55,
                                              60, 65, 70, 75, 80, 85, 90, 95, 99, 100, 100};

bool SamePair(const ParentPair& a, const ParentPair& b) {
  return std::minmax(a.parent1, a.parent2) == std::minmax(b.parent1, b.parent2);
}

// Assigned parents that are reference parents, each reference parent matched once.
int CorrectLinks(const ParentPair& assigned, const ParentPair& reference) {
  // A copy, because each matched slot is zeroed: assigned (5,5) against reference (5,8) scores one
  // link, not two.
  int32_t truth[2] = {reference.parent1, reference.parent2};
  int correct = 0;
  for (const int32_t parent : {assigned.parent1, assigned.parent2}) {
    // An empty slot must not match an empty or already used reference slot.
    if (parent == 0) continue;
    for (int32_t& t : truth) {
      if (t == parent) {
        ++correct;
        t = 0;
        break;
      }
    }
  }
  return correct;
}

int Links(const ParentPair& p) { return (p.parent1 != 0) + (p.parent2 != 0); }

bool HasParent(const PedigreeType& pedigree, int32_t record, int32_t parent) {
  if (record < 1 || record > Count(pedigree)) return false;
  const ParentPair& p = pedigree[static_cast<size_t>(record)];
  return p.parent1 == parent || p.parent2 == parent;
}

// A link whose direction the job could not tell is right when the reference
// links the two individuals either way: the assigned parent that is no
// parent of i counts when i is a reference parent of it.
int CorrectLinksAsPairs(int32_t i, const ParentPair& assigned, const PedigreeType& reference) {
  const ParentPair& r = reference[static_cast<size_t>(i)];
  int correct = CorrectLinks(assigned, r);
  // Parents found in r were already counted by CorrectLinks, so they are excluded here. If 4 is
  // assigned (9,0), its reference is (2,0) and that of 9 is (4,3), the reversed link 9-4 adds one.
  for (const int32_t parent : {assigned.parent1, assigned.parent2})
    if (parent > 0 && parent != r.parent1 && parent != r.parent2 && HasParent(reference, parent, i)) ++correct;
  return correct;
}

}  // namespace

double BinLow(int b) { return kEdges[b] / 100.0; }
double BinHigh(int b) { return kEdges[b + 1] / 100.0; }

// Integer products avoid rounding at the edges: 19 of 20 gives 1900 >= 95 * 20, so it falls in
// [95,99). The loop stops at [99,100), since the exact 100 bin is reached only by the first test.
int BinOf(int64_t count, int64_t samples) {
  if (count >= samples) return kCalibrationBins - 1;
  int b = 0;  // the last edge not above count / samples, compared exactly
  while (b + 1 < kCalibrationBins - 1 && count * 100 >= kEdges[b + 1] * samples) ++b;
  return b;
}

// Entry 0 of rows and reference is unused, and reference needs an entry for every row.
ReplicateScore ScoreAssignments(const ResultTable& table, const PedigreeType& reference) {
  ReplicateScore s;
  s.samples = table.samples;
  s.individuals = static_cast<int64_t>(table.rows.size()) - 1;
  for (size_t i = 1; i < table.rows.size(); ++i) {
    const ParentPair& a = table.rows[i].assigned;
    const int64_t count = table.rows[i].assignedCount;
    const ParentPair& r = reference[i];
    // Two empty pairs match, so a founder assigned no parents is exactly right while adding no
    // links.
    const bool right = SamePair(a, r);
    s.exactlyRight += right;
    s.trueLinks += Links(r);
    s.assignedLinks += Links(a);
    // Only the link count is lenient about direction; the exact match above is not.
    const bool asPairs = table.directionColumn && !table.rows[i].directionKnown;
    s.correctLinks += asPairs ? CorrectLinksAsPairs(static_cast<int32_t>(i), a, reference) : CorrectLinks(a, r);
    CalibrationBin& bin = s.bins[static_cast<size_t>(BinOf(count, s.samples))];
    ++bin.assignments;
    bin.right += right;
    bin.countSum += count;
  }
  return s;
}

std::vector<CalibrationBin> TotalBins(const std::vector<ReplicateScore>& replicates) {
  std::vector<CalibrationBin> total(kCalibrationBins);
  for (const ReplicateScore& r : replicates) {
    for (int b = 0; b < kCalibrationBins; ++b) {
      total[b].assignments += r.bins[b].assignments;
      total[b].right += r.bins[b].right;
      total[b].countSum += r.bins[b].countSum;
    }
  }
  return total;
}

// Each replicate's counts are divided by its own number of samples before averaging: 50 of 100 and
// 104 of 200 give 0.51, where pooled counts would give 154 / 300.
double MeanReported(const std::vector<ReplicateScore>& replicates, int b) {
  double sum = 0;
  int64_t assignments = 0;
  for (const ReplicateScore& r : replicates) {
    if (r.bins[b].assignments == 0) continue;
    sum += static_cast<double>(r.bins[b].countSum) / static_cast<double>(r.samples);
    assignments += r.bins[b].assignments;
  }
  return assignments ? sum / static_cast<double>(assignments) : 0.0;
}

std::vector<CalibrationPoint> IsotonicCalibration(const std::vector<ReplicateScore>& replicates) {
  const std::vector<CalibrationBin> total = TotalBins(replicates);
  struct Block {
    double right;  // assignments right, summed
    int64_t weight;
    size_t points;
  };
  std::vector<CalibrationPoint> points;
  std::vector<Block> blocks;
  for (int b = 0; b < kCalibrationBins; ++b) {
    if (total[b].assignments == 0) continue;
    // The calibrated value stays 0 until the pooling is finished.
    points.push_back({MeanReported(replicates, b), 0.0, total[b].assignments});
    blocks.push_back({static_cast<double>(total[b].right), total[b].assignments, 1});
    // Pool while the last block's fraction falls below the one before it.
    while (blocks.size() >= 2) {
      const Block& hi = blocks.back();
      const Block& lo = blocks[blocks.size() - 2];
      // Compares the two fractions by cross-multiplying; weights are positive here. With 6 of 10
      // before 3 of 10, 60 > 30, so they merge to 9 of 20 and both points get 0.45. The loop then
      // tests the merged block against its new predecessor.
      if (lo.right * static_cast<double>(hi.weight) <= hi.right * static_cast<double>(lo.weight)) break;
      // Built by value before pop_back, which ends the life of the block hi refers to.
      const Block merged{lo.right + hi.right, lo.weight + hi.weight, lo.points + hi.points};
      blocks.pop_back();
      blocks.back() = merged;
    }
  }
  // Blocks cover the points in order without gaps, so one running index reaches each point once.
  size_t p = 0;
  for (const Block& block : blocks)
    for (size_t k = 0; k < block.points; ++k) points[p++].calibrated = block.right / static_cast<double>(block.weight);
  return points;
}

// An empty list must not be passed, as front() is read at once.
double CalibratedProbability(const std::vector<CalibrationPoint>& points, double reported) {
  if (reported <= points.front().reported) return points.front().calibrated;
  for (size_t k = 1; k < points.size(); ++k) {
    const CalibrationPoint& a = points[k - 1];
    const CalibrationPoint& b = points[k];
    if (reported > b.reported) continue;
    if (b.reported <= a.reported) return b.calibrated;
    // Between (0.5, 0.4) and (0.7, 0.6), a reported 0.6 gives t = 0.5 and the result 0.5.
    const double t = (reported - a.reported) / (b.reported - a.reported);
    return a.calibrated + t * (b.calibrated - a.calibrated);
  }
  return points.back().calibrated;
}

}  // namespace tav
