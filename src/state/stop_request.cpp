#include <signal.h>

#include "core/errors.h"
#include "state/state.h"

namespace tav {

void StopAtRequest(AppState& state, const ProgressReport& report) {
  if (!report.stoppable || !state.stop.requested.load()) return;
  const int signal = state.stop.signal.load();
  throw EJobStopped(signal == SIGINT    ? "interrupted by SIGINT"
                    : signal == SIGTERM ? "interrupted by SIGTERM"
                    : signal != 0       ? "interrupted by signal " + std::to_string(signal)
                                        : "stopped");
}

void ClearStopRequest(AppState& state) {
  state.stop.requested.store(false);
  state.stop.signal.store(0);
}

}  // namespace tav
