// Check Data about ages: cycles of parent links where ages are unknown, and
// an age range that excludes most pairs; Suggest's age range from the last
// job, and its ticking of "Exclude likelier relatives" without ages. The warning before a job that can form cycles of
// parent links: unknown ages (or an age range that lets a parent be as old as its offspring) let an individual become
// the parent of its own ancestor. A job without any known age breaks such cycles; one with some ages reports as it
// always did.
#include <algorithm>
#include <cmath>
#include <map>

#include "inputs/inputs.h"
#include "state/state.h"

namespace tav {

StringArray CycleWarnings(const AppState& state) {
  const DataLayout& layout = state.layout;
  if (!layout.useAge) return {};
  IntegerArray ages;
  try {
    ages = ReadAges(state.data, layout);
  } catch (const std::exception&) {
    return {};  // Check Data names the bad cells itself
  }
  const int n = Count(ages);
  int unknown = 0;
  for (int i = 1; i <= n; ++i) unknown += ages[static_cast<size_t>(i)] < 0;
  if (n >= 2 && unknown == n)
    return {
        "No record has a known age: parent and offspring cannot be told apart, so the job breaks every cycle "
        "of parent links (an individual its own ancestor) it would report by the weaker link, and the pedigree "
        "table's column \"direction known\" marks the single-parent links that may read either way"};
  const std::string marked = " (the pedigree table's column own_ancestor marks them); give the ages where known";
  if (n >= 2 && unknown > 0)
    return {IntToStr(unknown) + " of " + IntToStr(n) +
            " records have no known age: they may become parents of their own ancestors" + marked};
  double lo = 0;
  if (n >= 2 && TryStrToFloat(Trim(state.job.ageDifferenceMin), lo) && lo <= 0)
    return {"The parent-offspring age range starts at " + Trim(state.job.ageDifferenceMin) +
            ": a parent may be as old as its offspring, so individuals may become parents of their own ancestors" +
            marked};
  return {};
}

namespace {
constexpr int kSpanYears = 5;
}  // namespace

StringArray AgeWindowWarnings(const AppState& state) {
  const DataLayout& layout = state.layout;
  double lo = 0, hi = 0;
  if (!layout.useAge || !TryStrToFloat(Trim(state.job.ageDifferenceMin), lo) ||
      !TryStrToFloat(Trim(state.job.ageDifferenceMax), hi))
    return {};
  IntegerArray ages;
  try {
    ages = ReadAges(state.data, layout);
  } catch (const std::exception&) {
    return {};
  }
  std::map<int32_t, int64_t> counts;  // known ages and how many have each
  for (int i = 1; i <= Count(ages); ++i)
    if (ages[static_cast<size_t>(i)] >= 0) ++counts[ages[static_cast<size_t>(i)]];
  int64_t older = 0, inside = 0;  // pairs of an older and a younger individual
  for (const auto& [a, m] : counts)
    for (const auto& [b, k] : counts) {
      if (b <= a) continue;
      older += m * k;
      if (b - a >= lo && b - a <= hi) inside += m * k;
    }
  // Only where the ages span several generations of the range: a short span
  // says little about how old parents may be.
  const int span = older ? counts.rbegin()->first - counts.begin()->first : 0;
  if (older == 0 || 2 * inside >= older || span < kSpanYears || span <= 3 * (hi - lo + 1)) return {};
  return {"The parent-offspring age range " + Trim(state.job.ageDifferenceMin) + ".." +
          Trim(state.job.ageDifferenceMax) + " admits " +
          FloatToStr(std::round(1000.0 * static_cast<double>(inside) / static_cast<double>(older)) / 10) +
          "% of the pairs of an older and a younger individual (the ages span " + IntToStr(span) +
          " years): most candidates are excluded; widen it if parents may be older (Suggest tells the range the "
          "last job's confident assignments span)"};
}

std::optional<std::string> SuggestExcludeRelatives(AppState& state) {
  if (!state.layout.useGenotypes || state.job.excludeRelatives) return std::nullopt;
  if (state.layout.useAge) {
    IntegerArray ages;
    try {
      ages = ReadAges(state.data, state.layout);
    } catch (const std::exception&) {
      return std::nullopt;  // Check Data names the bad cells
    }
    for (int i = 1; i <= Count(ages); ++i)
      if (ages[static_cast<size_t>(i)] >= 0) return std::nullopt;
  }
  state.job.excludeRelatives = true;
  return "Suggested exclude likelier relatives: on (no record has a known age, so nothing but the genotypes keeps "
         "siblings, grandparents and aunts or uncles out of the parents' place)";
}

std::optional<std::string> SuggestAgeWindow(const AppState& state) {
  const ResultTable* last = state.results.get();
  if (!last || static_cast<int>(last->rows.size()) != state.data.RowCount()) return std::nullopt;
  const IntegerArray& ages = last->ages;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  int links = 0;
  for (size_t i = 1; i < last->rows.size(); ++i) {
    const IndividualResult& r = last->rows[i];
    if (r.pairFrequency < kConfidentFrequency || !r.hasLod || r.lod < kConfidentLod || i >= ages.size() || ages[i] < 0)
      continue;
    for (const int32_t p : {r.assigned.parent1, r.assigned.parent2}) {
      if (p <= 0 || static_cast<size_t>(p) >= ages.size() || ages[static_cast<size_t>(p)] < 0) continue;
      const int32_t d = ages[static_cast<size_t>(p)] - ages[i];
      lo = std::min(lo, d), hi = std::max(hi, d), ++links;
    }
  }
  if (!links) return std::nullopt;
  double ge = 0, le = 0;
  const bool atEdge = TryStrToFloat(Trim(state.job.ageDifferenceMin), ge) &&
                      TryStrToFloat(Trim(state.job.ageDifferenceMax), le) && (lo <= ge || hi >= le);
  return "The last job's confident assignments span parent-offspring age differences " + IntToStr(lo) + " to " +
         IntToStr(hi) + " (" + IntToStr(links) + " links); the age range is " + Trim(state.job.ageDifferenceMin) +
         ".." + Trim(state.job.ageDifferenceMax) +
         (atEdge
              ? ": they reach its edge, so parents may lie beyond it (a wider range or the soft age prior finds them)"
              : "");
}

}  // namespace tav
