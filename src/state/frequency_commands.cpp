/*
 * Connects the allele frequency table commands to the application state. Loading hands over one
 * callback that resets the table and one that fills it.
 */
#include "core/text.h"
#include "data/frequencies.h"
#include "state/directory_refresh.h"

namespace tav {

void LoadFrequencyTableFile(AppState& state, FrontEnd& frontEnd) {
  LoadChosenTextFile(
      state, frontEnd, [&] { ResetFrequencyTable(state.frequencies); },
      [&](const std::vector<std::string>& lines, const std::string& full) {
        // Filling comes first because the counts shown as the table's size are its result.
        DataTableCounts counts = FillFrequencyTable(state.frequencies, lines);
        state.frequencyLayout.recordCount = IntToStr(counts.records);
        state.frequencyLayout.columnCount = IntToStr(counts.columns);
        state.memo.Append("Allele Frequency Table file " + full + " read.");
        state.frequencyLayout.fileName = full;
      });
}

// Two arguments select another overload, so this is no recursion.
void RelabelFrequencyTable(AppState& state) { RelabelFrequencyTable(state.frequencies, state.frequencyLayout); }

void AddSyntheticFrequencies(AppState& state) { AddSyntheticFrequencies(state.frequencies, state.frequencyLayout); }

}  // namespace tav
