/*
 * Loads the data table from a chosen text file, and saves the table or the memo to one. Loading
 * drops the old table, its names and its panel once the file is open, then fills the grid and
 * takes the layout's counts from it. With a panel loaded the table is saved from the grid and the
 * store together.
 */
#include "state/directory_refresh.h"

namespace tav {

void LoadDataTableFile(AppState& state, FrontEnd& frontEnd) {
  LoadChosenTextFile(
      state, frontEnd,
      [&] {
        // Runs only after the file has opened, so a file that cannot be opened leaves the present
        // table in place.
        state.data.Clear();
        state.originalIds.clear();
        state.locusNames.clear();
        state.panel.reset();
      },
      [&](const std::vector<std::string>& lines, const std::string& full) {
        DataTableCounts counts = FillDataTable(state.data, lines);
        state.layout.recordCount = IntToStr(counts.records);
        state.layout.columnCount = IntToStr(counts.columns);
        state.layout.dataFileName = full;
        state.memo.Append("Data Table file " + full + " read.");
      });
}

void RelabelDataColumns(AppState& state) { RelabelDataColumns(state.data, state.layout); }

void SaveDataGrid(AppState& state, FrontEnd& frontEnd) {
  std::optional<std::string> chosen = frontEnd.ChooseSaveFile("Save Data Grid", "dat");
  if (!chosen) return;
  const std::string path = WithDefaultExtension(*chosen, "dat");
  WithDirectoryRefresh(state, [&](bool& opened) {
    TextFileWriter out(path, TextFileWriter::Mode::Replace);
    opened = true;
    if (state.panel) WritePanelDataFile(out, state.data, *state.panel);
    else
      for (int r = 1; r < state.data.RowCount(); ++r) out.WriteLine(DataGridLine(state.data, r));
    out.Close();
    state.memo.Append("Save Data Grid to file " + FullPath(path));
  });
}

void SaveMemoForm(AppState& state, FrontEnd& frontEnd) {
  std::optional<std::string> chosen = frontEnd.ChooseSaveFile("Save Output Text", "txt");
  if (!chosen) return;
  const std::string path = WithDefaultExtension(*chosen, "txt");
  // Appended before the memo is written, so the saved text ends with this line itself.
  state.memo.Append("Save output to file " + FullPath(path));
  TextFileWriter out(path, TextFileWriter::Mode::Replace);
  for (const auto& line : state.memo.Lines()) out.WriteLine(line);
  out.Close();
}

}  // namespace tav
