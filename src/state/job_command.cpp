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
  state.results.reset();
  state.relatives.reset();
  state.lastComparison.reset();
  state.lastJob.reset();
  AppState::JobRecord record;
  for (const SettingKey& key : SettingKeys())
    if (key.kind != SettingKind::ReadOnly) record.settings.emplace_back(key.key, SettingValue(state, key));
  try {  // the report's key only: a table it cannot digest matches no study
    record.calibrationKey = JobCalibrationKey(FingerprintLines(state, "job"), state.layout, state.data);
  } catch (const std::exception&) {
    record.calibrationKey.clear();
  }
  state.chainDiagnostics.reset();
  state.resultFiles.clear();
  JobContext context(state.job, state.layout, state.data, state.frequencies, state.frequencyLayout,
                     state.currentDirectory, state.memo, state.generator);
  context.refreshCurrentDirectory = [&state] { RefreshCurrentDirectory(state); };
  // Outside the samplers "Completion" shows the stage while the job runs and
  // gets back the samplers' last text (or its value before) when it ends.
  struct DesignedCompletion {
    std::string& field;
    std::string value;
    ~DesignedCompletion() { field = value; }
  } designed{state.completion, state.completion};
  context.progress = [&state, &frontEnd, &designed](const std::string& completion) {
    state.completion = designed.value = completion;
    frontEnd.ShowCompletion(completion);
  };
  context.report = [&state, &frontEnd, &designed](const ProgressReport& report) {
    state.completion = report.stage == kSamplingStage ? designed.value : StageText(report);
    frontEnd.ShowProgress(report);
    StopAtRequest(state, report);
  };
  context.interrupted = [&state] { return state.stop.requested.load(); };
  context.originalIds = &state.originalIds;
  context.panel = state.panel.get();
  context.locusNames = &state.locusNames;
  context.warn = [&frontEnd](const std::string& text) { frontEnd.ShowStatus("Warning: " + text); };
  AddCalibratedColumn(state, context);
  RunJob(context);
  state.results = context.resultTable;
  if (state.results) state.lastJob = std::move(record);
  state.chainDiagnostics = context.diagnostics;
  if (!context.diagnosticsFile.empty()) state.wroteFiles.push_back(FullPath(context.diagnosticsFile));
  for (const std::string& name : context.resultFiles) {
    state.resultFiles.push_back(FullPath(name));
    state.wroteFiles.push_back(FullPath(name));
  }
  if (state.job.relativesTable && state.results && !state.resultFiles.empty())
    state.resultFiles.push_back(FullPath(SaveRelatives(state, "")));
  state.seedPending = false;  // a failed job starts from the seed again
}

}  // namespace tav
