#include <signal.h>

#include "batch/batch.h"

namespace tav {

namespace {

AppState* g_stopState = nullptr;

extern "C" void OnStopSignal(int signal) {
  if (g_stopState) RequestStop(*g_stopState, signal);
}

}  // namespace

void StopOnSignals(AppState* state) {
  g_stopState = state;
  struct sigaction action {};
  action.sa_handler = state ? OnStopSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The first signal asks for a stop at the next sample boundary; the handler
  // is then reset, so a second one ends the process at once.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tav
