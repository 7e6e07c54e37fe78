#include "job/job.h"
#include "state/state.h"

namespace tav {

void Button1Click(AppState& state, FrontEnd& frontEnd) {
  if (state.jobRunning) throw EInvalidInt("A job is running");
  state.jobRunning = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state.jobRunning};
  state.results.reset();
  state.resultFiles.clear();
  JobContext context(state.job, state.layout, state.data, state.frequencies, state.frequencyLayout,
                     state.currentDirectory, state.memo, state.generator);
  context.refreshCurrentDirectory = [&state] { RefreshCurrentDirectory(state); };
  context.progress = [&state, &frontEnd](const std::string& completion) {
    state.completion = completion;
    frontEnd.ShowCompletion(completion);
  };
  context.originalIds = &state.originalIds;
  RunJob(context);
  state.results = context.resultTable;
  for (const std::string& name : context.resultFiles) {
    state.resultFiles.push_back(FullPath(name));
    state.wroteFiles.push_back(FullPath(name));
  }
}

}  // namespace tav
