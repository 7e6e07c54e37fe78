#include <algorithm>
#include <cmath>

#include "candidates/candidates.h"

namespace tav {

namespace {

// Age-compatible candidates of an offspring by sex (index 0 unknown, 1
// female, 2 male), counted from the ages sorted once per sex; unknown ages
// are compatible with every age.
class AgeWindowCounts {
 public:
  explicit AgeWindowCounts(const DemographicObj& d) : d_(d) {
    for (int j = 1; j <= Count(d.ages); ++j) {
      const int sex = d.hasSexes ? std::clamp(d.sexes[j], 0, 2) : 0;
      if (d.ages[j] < 0) ++unknownAge_[sex];
      else known_[sex].push_back(d.ages[j]);
    }
    for (auto& ages : known_) std::sort(ages.begin(), ages.end());
  }
  // Candidates of sex s for offspring i, i itself excluded.
  int64_t Of(int i, int s) const {
    const std::vector<int32_t>& ages = known_[s];
    int64_t count = unknownAge_[s];
    if (d_.ages[i] < 0) {
      count += static_cast<int64_t>(ages.size());
    } else {
      const double lo = d_.ages[i] + d_.ageDifferenceMin, hi = d_.ages[i] + d_.ageDifferenceMax;
      count += std::upper_bound(ages.begin(), ages.end(), hi, [](double x, int32_t a) { return x < a; }) -
               std::lower_bound(ages.begin(), ages.end(), lo, [](int32_t a, double x) { return a < x; });
    }
    const int own = d_.hasSexes ? std::clamp(d_.sexes[i], 0, 2) : 0;
    if (own == s && AgeCompatible(d_.ages[i], d_.ages[i], d_.ageDifferenceMin, d_.ageDifferenceMax)) --count;
    return count;
  }

 private:
  const DemographicObj& d_;
  std::vector<int32_t> known_[3];
  int64_t unknownAge_[3] = {0, 0, 0};
};

}  // namespace

// Each parent slot is outside the sample with probability u, independently:
// the founder entry has prior u^2, the single-parent entries together
// 2u(1-u), the pairs together (1-u)^2. How that mass spreads within a kind
// depends on the structural prior:
// - Uniform weighs every entry alike, so the prior itself spreads the mass
//   over the slots' candidates: a pair (1-u)^2 / (dams x sires), a single
//   with a known dam u(1-u) / dams. Relative to a pair, the founder gets
//   log2(u^2 dams sires / (1-u)^2) and that single log2(u sires / (1-u))
//   (dams for a known sire).
// - Edge Code already charges logChoices = log2 D for a single and log2 P for
//   a pair (D, P the individual's possible singles and pairs): it spreads each
//   kind uniformly over its choices, P about dams x sires and D about
//   dams + sires. Adding the slot sizes again would charge the pair penalty
//   twice. What is left is the mass of the kind: relative to a pair, founder
//   log2(u^2 / (1-u)^2) = 2 log2(u / (1-u)), single log2(2u(1-u) / (1-u)^2)
//   = log2(u / (1-u)) + 1.
// - Block Code charges each parent set by its place in the pedigree's blocks,
//   which names the parents as Edge Code does: the kind masses alone apply.
// Per-individual constants change nothing the samplers or the estimate read,
// so a pair's entry keeps its weight.
void ApplyUnsampledParentPrior(LikListList& lists, const DemographicObj& d, bool useSex, double u, PriorType prior) {
  if (!(u > 0 && u < 1)) return;
  const AgeWindowCounts counts(d);
  const double odds = std::log2(u / (1 - u));
  const bool spreadByPrior = prior != PriorType::Uniform;
  for (int i = 1; i < static_cast<int>(lists.size()); ++i) {
    // Slot sizes: dams and sires by sex (unknown sexes fill either), or every
    // compatible individual for both slots of an unordered pair.
    // At least one each, so that the logarithms stay finite.
    const int64_t unknown = counts.Of(i, 0);
    const double dams = static_cast<double>(
        std::max<int64_t>(1, useSex ? counts.Of(i, 1) + unknown : unknown + counts.Of(i, 1) + counts.Of(i, 2)));
    const double sires = useSex ? static_cast<double>(std::max<int64_t>(1, counts.Of(i, 2) + unknown)) : dams;
    LikList& list = lists[static_cast<size_t>(i)];
    for (size_t k = 1; k < list.pairs.size(); ++k) {
      const ParentPair& p = list.pairs[k];
      const int present = (p.parent1 != 0) + (p.parent2 != 0);
      double add = 0;
      if (present == 0 && spreadByPrior) {
        add = 2 * odds;
      } else if (present == 0) {
        // u^2 against (1-u)^2 / (dams x sires), halved for unordered pairs.
        add = 2 * odds + std::log2(dams) + std::log2(sires) - (useSex ? 0.0 : 1.0);
      } else if (present == 1 && spreadByPrior) {
        add = odds + 1;
      } else if (present == 1) {
        const int parent = p.parent1 ? p.parent1 : p.parent2;
        const int sex = d.hasSexes ? d.sexes[parent] : 0;
        const double missing = !useSex ? dams : sex == 1 ? sires : sex == 2 ? dams : (dams + sires) / 2;
        add = odds + std::log2(missing);
      }
      list.logLik[k] += add;
      list.adjustedLogLik[k] += add;
    }
  }
}

}  // namespace tav
