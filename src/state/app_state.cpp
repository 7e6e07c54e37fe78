/*
 * Keeps the control states and the current directory field of the AppState up to date, and records
 * stop requests.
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
  // The signal number is stored before the flag, so a reader that sees the flag set finds the
  // number in place.
  state.stop.signal.store(signal);
  state.stop.requested.store(true);
}

void RefreshCurrentDirectory(AppState& state) { state.currentDirectory = CurrentDirectory(); }

void ChangeCurrentDirectory(AppState& state, const std::string& folder) {
  if (::chdir(folder.c_str()) != 0) ThrowFileError("Cannot change directory to", folder, errno);
  RefreshCurrentDirectory(state);
}

}  // namespace tav
