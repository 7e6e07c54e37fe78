#include "core/files.h"
#include "state/state.h"

namespace tav {

AppState::AppState() { UpdateControlStates(job, controls); }

void StartUp(AppState& state) {
  RefreshCurrentDirectory(state);
  UpdateControlStates(state.job, state.controls);
}

void RefreshCurrentDirectory(AppState& state) { state.currentDirectory = CurrentDirectory(); }

}  // namespace tav
