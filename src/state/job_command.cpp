#include "job/job.h"
#include "state/state.h"

namespace tav {

void Button1Click(AppState& state, FrontEnd& frontEnd) {
  if (state.jobRunning) throw EInvalidInt("A job is running");
  ApplySeed(state);
  state.jobRunning = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state.jobRunning};
  JobContext context(state.job, state.layout, state.data, state.frequencies, state.frequencyLayout,
                     state.currentDirectory, state.memo, state.generator);
  context.refreshCurrentDirectory = [&state] { RefreshCurrentDirectory(state); };
  context.progress = [&state, &frontEnd](const std::string& completion) {
    state.completion = completion;
    frontEnd.ShowCompletion(completion);
  };
  RunJob(context);
  state.seedPending = false;  // a failed job starts from the seed again
}

}  // namespace tav
