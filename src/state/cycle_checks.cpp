// The warning before a job that can form cycles of parent links: unknown ages
// (or an age range that lets a parent be as old as its offspring) let an
// individual become the parent of its own ancestor. A job without any known
// age breaks such cycles; one with some ages reports as it always did.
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

}  // namespace tav
