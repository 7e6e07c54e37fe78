#include <signal.h>

#include "batch/batch.h"

namespace tav {

namespace {

AppState* g_stopState = nullptr;
volatile sig_atomic_t g_signals = 0;

void Handle(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call blocked in the kernel (the open of a named pipe
  // that nobody writes) returns EINTR, so the command ends and the script
  // stops; regular files are never interrupted.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The first two signals ask for a stop at the next sample boundary, so the
// job still writes its memo line and removes its lock; the handler is then
// reset and a third signal ends the process at once.
extern "C" void OnStopSignal(int signal) {
  if (g_stopState && g_signals == 0) RequestStop(*g_stopState, signal);
  g_signals = g_signals + 1;
  if (g_signals >= 2) Handle(SIG_DFL);
}

}  // namespace

void StopOnSignals(AppState* state) {
  g_stopState = state;
  g_signals = 0;
  Handle(state ? OnStopSignal : SIG_DFL);
}

}  // namespace tav
