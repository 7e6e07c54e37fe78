/*
 * Keeps the application state in step with its surroundings: the working directory, a stop
 * request, and the text shown for a data cell.
 */
#include <unistd.h>

#include <cerrno>

#include "core/errors.h"
#include "core/files.h"
#include "state/state.h"

namespace tav {

AppState::AppState() { UpdateControlStates(job, controls); }

void StartUp(AppState& state) {
  RefreshCurrentDirectory(state);
  UpdateControlStates(state.job, state.controls);
}

void RequestStop(AppState& state, int signal) noexcept {
  // The signal is stored before the flag, so code that sees the flag set can already read which
  // signal caused it.
  state.stop.signal.store(signal);
  state.stop.requested.store(true);
}

void RefreshCurrentDirectory(AppState& state) { state.currentDirectory = CurrentDirectory(); }

std::string DataCellShown(const AppState& state, int col, int row) {
  const std::string& cell = state.data.Cell(col, row);
  int32_t idColumn = 0;
  if (!state.layout.useId || !TryStrToInt(Trim(state.layout.idColumn), idColumn) || col != idColumn) return cell;
  // Row numbers index originalIds directly, so row 0 and rows past its end show the cell's own
  // text.
  if (row < 1 || row >= static_cast<int>(state.originalIds.size())) return cell;
  int32_t record = 0;
  // Only a cell that still holds its own record number stands for the name.
  if (!TryStrToInt(cell, record) || record != row) return cell;
  return state.originalIds[static_cast<size_t>(row)];
}

void ChangeCurrentDirectory(AppState& state, const std::string& folder) {
  // A failed change throws here, leaving currentDirectory as it was.
  if (::chdir(folder.c_str()) != 0) ThrowFileError("Cannot change directory to", folder, errno);
  RefreshCurrentDirectory(state);
}

}  // namespace tav
