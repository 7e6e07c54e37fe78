// Marker statistics, the SNP checks and the import filters over the data
// table's genotypes, and the latest job's mismatches per locus.
#include "core/threads.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "state/directory_refresh.h"
#include "state/state.h"

namespace tav {

namespace {

// Turns a bad threads setting into an error, so callers get a usable number or an exception.
int ThreadsOf(const AppState& state) {
  int threads = 0;
  if (!ParseThreadsSetting(state.job.threads, threads)) throw EInvalidInt(kThreadsSettingMessage);
  return threads;
}

int32_t MissingCodeOf(const DataLayout& layout) {
  // -1 means that no code is in use. The text of the code is parsed only when it is in use, so a
  // leftover entry in an unused field does no harm.
  int32_t code = -1;
  if (layout.useMissingAlleleCode && !TryStrToInt(Trim(layout.missingAlleleCode), code))
    throw EInvalidInt("Missing Allele Code should be integer");
  return code;
}

}  // namespace

// Gathers genotypes, missing code and names in one object, so that the statistics, the checks and
// the comparison with the latest job all work on the same reading of the table. It throws if the
// table has no genetic data or cannot be read.
DataGenotypes ReadDataGenotypes(const AppState& state) {
  if (!state.layout.useGenotypes) throw EInvalidInt("No Genetic Data indicated");
  DataGenotypes d;
  // A panel's packed genotypes (its allele rows where a locus has more alleles).
  d.genotypes = state.panel ? PanelGenotypes(state.panel) : ReadGenotypes(state.data, state.layout);
  d.missingAlleleCode = MissingCodeOf(state.layout);
  d.names = IndividualNamesOf(state.layout, state.data, d.genotypes.individuals, state.originalIds);
  return d;
}

MarkerReport ComputeMarkerReport(const AppState& state) {
  const DataGenotypes d = ReadDataGenotypes(state);
  const int threads = ThreadsOf(state);
  MarkerReport report;
  report.table = ComputeMarkerStatistics(d.genotypes, d.missingAlleleCode, state.locusNames, threads);
  report.summary = MarkerStatisticsSummary(report.table);
  // The mismatches are an extra: without a matching job the report holds the marker statistics
  // alone.
  if (const auto m = LatestJobMismatches(state, d)) {
    report.mismatches = *m;
    int flagged = 0;
    // Counts from 1, as element 0 belongs to no locus.
    for (int l = 1; l <= Count(m->flagged); ++l) flagged += m->flagged[l] != 0;
    report.summary += "; the latest job's " + IntToStr(m->assignments) + " assignments of probability at least " +
                      FloatToStr(m->minProbability) + ": " + IntToStr(m->totalMismatches) + " mismatches in " +
                      IntToStr(m->totalTests) + " tests, " + IntToStr(flagged) + (flagged == 1 ? " locus" : " loci") +
                      " flagged";
  }
  return report;
}

std::optional<LocusMismatches> LatestJobMismatches(const AppState& state, const DataGenotypes& d) {
  // The latest job's table describes these records only while the table
  // holds the records the job read, by the same names.
  if (!state.results || Count(state.results->rows) != d.genotypes.individuals || state.results->names != d.names)
    return std::nullopt;
  // Only assignments of at least kConfidentAssignment are tested, since a doubtful parent would
  // add mismatches that say nothing about the locus.
  return ComputeLocusMismatches(*state.results, d.genotypes, d.missingAlleleCode, kConfidentAssignment,
                                ThreadsOf(state));
}

void MarkerStatisticsFile(AppState& state, FrontEnd& frontEnd, const std::optional<std::string>& path) {
  const MarkerReport report = ComputeMarkerReport(state);
  // A given path gets the extension csv if it has none; without a path, a job named "run" writes
  // run_markers.csv.
  const std::string name = path ? WithDefaultExtension(*path, "csv") : Trim(state.job.jobName) + "_markers.csv";
  WriteMarkerStatistics(report.table, report.mismatches ? &*report.mismatches : nullptr, name);
  state.wroteFiles.push_back(FullPath(name));
  frontEnd.ShowStatus(report.summary);
}

StringArray CheckSnpDataTable(const AppState& state, bool duplicates) {
  DataGenotypes d;
  int threads = 0;
  // A table the job could not read gets its messages from CheckData.
  try {
    // Both calls stand in the try: a bad threads setting also ends these checks with no message
    // from here.
    d = ReadDataGenotypes(state);
    threads = ThreadsOf(state);
  } catch (const std::exception&) {
    return {};
  }
  StringArray out = CheckSnpData(d.genotypes, d.missingAlleleCode, d.names, state.locusNames, threads, duplicates);
  // The warnings on mismatches follow the table's own and appear only while the table still
  // matches the latest job.
  if (const auto m = LatestJobMismatches(state, d))
    for (std::string& line : LocusMismatchWarnings(*m, state.locusNames)) out.push_back(std::move(line));
  return out;
}

void FilterImportedSnps(ImportedData& imported, const ImportOptions::SnpFilter& filter, int threads) {
  // Returns before the code and the genotypes are read, so an import without filters cannot fail
  // on either.
  if (!filter.Any()) return;
  int32_t code = MissingCodeOf(imported.layout);
  // Read from the imported grid, not from the state, which still holds the previous table at this
  // point.
  const dna_type genotypes = ReadGenotypes(imported.grid, imported.layout);
  ApplySnpSelection(imported, SelectSnps(genotypes, code, filter, threads));
}

}  // namespace tav
