/*
 * Computes the relationship pairs of the last job when first asked, keeps them in the state for
 * later callers, and writes them out as a table.
 */
#include <memory>

#include "core/files.h"
#include "core/threads.h"
#include "state/state.h"

namespace tav {

const std::vector<RelativePair>& LatestRelatives(AppState& state) {
  if (!state.results || !state.results->relativeInputs)
    throw EInvalidInt("No job has left results by ID: run a job with Result tables by ID first");
  if (!state.relatives) {
    RelativesOptions options;
    if (!ParseThreadsSetting(state.job.threads, options.threads)) throw EInvalidInt(kThreadsSettingMessage);
    state.relatives =
        std::make_shared<const std::vector<RelativePair>>(ComputeRelatives(*state.results->relativeInputs, options));
  }
  return *state.relatives;
}

std::string SaveRelatives(AppState& state, const std::string& path) {
  const std::vector<RelativePair>& pairs = LatestRelatives(state);
  // LatestRelatives has thrown if there are no results, so state.results can be dereferenced from
  // here on.
  const std::string target = path.empty() ? RelativesFileName(state.results->jobName) : path;
  WriteRelativesTable(pairs, *state.results, target);
  // Recorded only once the write has returned.
  state.wroteFiles.push_back(FullPath(target));
  return target;
}

}  // namespace tav
