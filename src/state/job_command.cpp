/*
 * Runs the job and handles the candidate list files that can feed it. Both ways to start a job end
 * in RunGo, which clears the previous outcome, ties a JobContext to the state and the front end by
 * callbacks, calls RunJob and copies what it leaves back into the state. The list route divides
 * the work: BuildListsFile writes the lists of a range of offspring, MergeListsFiles joins such
 * files, and GoOnListFile runs the job on a list file.
 */
#include <memory>
#include <utility>

#include "candidates/candidates.h"
#include "core/text.h"
#include "job/job.h"
#include "state/state.h"

namespace tav {

namespace {

void RunGo(AppState& state, FrontEnd& frontEnd, std::shared_ptr<ListPart> lists, const std::string& listsFile) {
  if (state.jobRunning) throw EInvalidInt("A job is running");
  ApplySeed(state);
  state.jobRunning = true;
  // Clears the flag on every way out, also when RunJob throws; otherwise no further job could
  // start.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state.jobRunning};
  // Cleared before the run, so that a job that fails or is stopped by an exception does not leave
  // the previous job's results to be taken for its own.
  state.results.reset();
  state.relatives.reset();
  state.lastComparison.reset();
  state.lastJob.reset();
  // The settings are noted as they stand before the run, but become state.lastJob only if the job
  // leaves a result table.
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
  // Sets the field and the value to restore together, so the last text sent here is the one that
  // remains after the job.
  context.progress = [&state, &frontEnd, &designed](const std::string& completion) {
    state.completion = designed.value = completion;
    frontEnd.ShowCompletion(completion);
  };
  context.report = [&state, &frontEnd, &designed](const ProgressReport& report) {
    // While sampling, the field keeps the sampler's own text; in other stages it shows the stage
    // for the time being.
    state.completion = report.stage == kSamplingStage ? designed.value : StageText(report);
    frontEnd.ShowProgress(report);
    StopAtRequest(state, report);
  };
  context.interrupted = [&state] { return state.stop.requested.load(); };
  // These are pointers into the state, not copies: the table, its names and its panel must not be
  // replaced while the job runs.
  context.originalIds = &state.originalIds;
  context.panel = state.panel.get();
  context.locusNames = &state.locusNames;
  context.warn = [&frontEnd](const std::string& text) { frontEnd.ShowStatus("Warning: " + text); };
  AddCalibratedColumn(state, context);
  context.lists = std::move(lists);
  context.listsFile = listsFile;
  RunJob(context);
  state.results = context.resultTable;
  if (state.results) state.lastJob = std::move(record);
  state.chainDiagnostics = context.diagnostics;
  if (!context.diagnosticsFile.empty()) state.wroteFiles.push_back(FullPath(context.diagnosticsFile));
  for (const std::string& name : context.resultFiles) {
    state.resultFiles.push_back(FullPath(name));
    state.wroteFiles.push_back(FullPath(name));
  }
  // Runs after the job's files are listed, because the relatives table is added only to a job that
  // wrote some.
  if (state.job.relativesTable && state.results && !state.resultFiles.empty())
    state.resultFiles.push_back(FullPath(SaveRelatives(state, "")));
  state.seedPending = false;  // a failed job starts from the seed again
}

// "A..B" as two numbers; anything else is left to the range check of the job.
std::pair<int, int> ReadOffspringRange(const std::string& text, int n) {
  // No text means all the offspring.
  if (text.empty()) return {1, n};
  const size_t dots = text.find("..");
  int32_t a = 0, b = 0;
  // For "3..7" the dots are found at 1, so the parts are "3" and, from position 3, "7".
  if (dots == std::string::npos || !TryStrToInt(text.substr(0, dots), a) || !TryStrToInt(text.substr(dots + 2), b))
    throw EInvalidInt("The offspring range '" + text + "' is not A..B with 1 <= A <= B <= " + IntToStr(n));
  return {a, b};
}

}  // namespace

void Button1Click(AppState& state, FrontEnd& frontEnd) { RunGo(state, frontEnd, nullptr, ""); }

void GoOnListFile(AppState& state, FrontEnd& frontEnd, const std::string& listsFile) {
  // Checked here as well as in RunGo, so that a list file is not read in vain while a job runs.
  if (state.jobRunning) throw EInvalidInt("A job is running");
  RunGo(state, frontEnd, std::make_shared<ListPart>(ReadListFile(listsFile)), listsFile);
}

void BuildListsFile(AppState& state, FrontEnd& frontEnd, const std::string& path, const std::string& range) {
  if (state.jobRunning) throw EInvalidInt("A job is running");
  const auto [first, last] = ReadOffspringRange(range, state.data.RowCount() - 1);
  JobContext context(state.job, state.layout, state.data, state.frequencies, state.frequencyLayout,
                     state.currentDirectory, state.memo, state.generator);
  context.panel = state.panel.get();
  context.report = [&state, &frontEnd](const ProgressReport& report) {
    frontEnd.ShowProgress(report);
    StopAtRequest(state, report);
  };
  const ListPart part = BuildJobLists(context, first, last);
  WriteListFile(path, part);
  state.wroteFiles.push_back(FullPath(path));
  int64_t entries = 0;
  // The lists are indexed by the offspring's record number, not by its place in the range.
  for (int i = first; i <= last; ++i) entries += Count(part.lists[static_cast<size_t>(i)].pairs);
  frontEnd.ShowStatus("Candidate lists of offspring " + IntToStr(first) + ".." + IntToStr(last) + " of " +
                      IntToStr(part.n) + ": " + IntToStr(entries) + " entries");
}

void MergeListsFiles(AppState& state, FrontEnd& frontEnd, const std::string& out,
                     const std::vector<std::string>& paths) {
  const ListPart merged = MergeListFiles(paths);
  WriteListFile(out, merged);
  state.wroteFiles.push_back(FullPath(out));
  frontEnd.ShowStatus("Merged the candidate lists of " + IntToStr(static_cast<int64_t>(paths.size())) +
                      " files: offspring 1.." + IntToStr(merged.n));
}

}  // namespace tav
