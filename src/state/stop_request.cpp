/*
 * Turns the shared atomic stop request into an EJobStopped exception; throwing leaves the request
 * set until ClearStopRequest resets it.
 */
#include <signal.h>

#include "core/errors.h"
#include "state/state.h"

namespace tav {

void StopAtRequest(AppState& state, const ProgressReport& report) {
  // A request met at an unstoppable report stays pending until a stoppable one.
  if (!report.stoppable || !state.stop.requested.load()) return;
  const int signal = state.stop.signal.load();
  throw EJobStopped(signal != 0 ? "interrupted by " + SignalName(signal) : "stopped");
}

std::string SignalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal " + std::to_string(signal);
}

void ClearStopRequest(AppState& state) {
  state.stop.requested.store(false);
  state.stop.signal.store(0);
}

}  // namespace tav
