/*
 * Compares the last job's results with a known pedigree, taken from a file or, when the path is
 * empty, from the data table's own columns. Both sources become the same list of known parents, so
 * one comparison serves them; its table is written to disk and its counts are returned as a line
 * of text.
 */
#include "core/files.h"
#include "inputs/inputs.h"
#include "state/state.h"

namespace tav {

namespace {

// The data table's own pedigree columns by name.
std::vector<KnownParents> DataPedigree(const AppState& state, const ResultTable& table) {
  const PedigreeType pedigree = ReadPedigreeColumns(state.data, state.layout);
  std::vector<KnownParents> known;
  // A parent number of zero or less, or past the end of the names, becomes an empty name.
  auto name = [&table](int32_t p) {
    return p > 0 && p < static_cast<int>(table.names.size()) ? table.names[static_cast<size_t>(p)] : std::string();
  };
  for (int i = 1; i < static_cast<int>(pedigree.size()) && i < static_cast<int>(table.names.size()); ++i)
    known.push_back({table.names[static_cast<size_t>(i)], name(pedigree[i].parent1), name(pedigree[i].parent2), i});
  return known;
}

}  // namespace

std::string CompareWithPedigree(AppState& state, const std::string& path) {
  // The comparison below reads the sexes from relativeInputs, so results without it are refused
  // first.
  if (!state.results || !state.results->relativeInputs)
    throw EInvalidInt("No job has left results by ID: run a job with Result tables by ID first");
  const ResultTable& table = *state.results;
  std::vector<KnownParents> known;
  if (path.empty()) {
    if (!state.layout.usePedigree)
      throw EInvalidInt("No known pedigree: name a file or tick the data table's pedigree columns");
    known = DataPedigree(state, table);
  } else {
    for (const PedigreeFileRow& row : ReadPedigreeFile(path)) known.push_back({row.id, row.dam, row.sire, row.line});
  }
  std::shared_ptr<PedigreeComparison> comparison;
  try {
    comparison =
        std::make_shared<PedigreeComparison>(ComparePedigree(table, known, table.relativeInputs->demographic.sexes));
  } catch (const EInvalidInt& e) {
    // Without a file the line numbers are the data table's record numbers, so the message passes
    // unchanged.
    if (path.empty()) throw;
    throw EInvalidInt("File " + path + ": " + e.what());  // the lines named are the file's
  }
  const std::string file = ComparisonFileName(table.jobName);
  // Written before the state is updated: if this throws, wroteFiles and lastComparison keep their
  // earlier values.
  WriteComparisonTable(*comparison, table, file);
  state.wroteFiles.push_back(FullPath(file));
  state.lastComparison = comparison;
  std::string line = "Comparison with the known pedigree (parent slots):";
  for (int s = 0; s < kParentStatuses; ++s)
    line += std::string(s ? "," : "") + " " + IntToStr(comparison->counts[s]) + " " +
            ParentStatusName(static_cast<ParentStatus>(s));
  return line;
}

}  // namespace tav
