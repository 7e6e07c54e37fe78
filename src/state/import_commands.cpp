// The commands of the files users have: Import Data, Export Data, Check Data,
// Estimate Frequencies, and the result files a job would replace.
#include <sys/stat.h>

#include "core/threads.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "sampling/sampling.h"
#include "state/directory_refresh.h"

namespace tav {

void ImportDataFile(AppState& state, FrontEnd& frontEnd, const ImportOptions& options) {
  std::optional<std::string> path = frontEnd.ChooseOpenFile();
  if (!path) return;
  ImportOptions chosen = options;
  WithDirectoryRefresh(state, [&](bool& opened) {
    opened = true;
    SourceTable table = ReadSourceTable(*path, chosen);
    for (const std::string& w : table.warnings) frontEnd.ShowStatus("Warning: " + w);
    std::optional<ImportedData> converted;
    if (!frontEnd.ReviewImport(table, chosen, converted)) return;
    ImportedData imported = converted ? std::move(*converted) : ConvertSourceTable(std::move(table), chosen);
    int threads = 0;
    if (chosen.snp.Any() && !ParseThreadsSetting(state.job.threads, threads)) throw EInvalidInt(kThreadsSettingMessage);
    FilterImportedSnps(imported, chosen.snp, threads);
    state.data = std::move(imported.grid);
    state.layout = std::move(imported.layout);
    state.originalIds = std::move(imported.originalIds);
    state.locusNames = std::move(imported.locusNames);
    for (std::string& line : imported.memoLines) state.memo.Append(std::move(line));
    RelabelDataColumns(state);
  });
}

void ExportDataFile(AppState& state, FrontEnd& frontEnd) {
  std::optional<std::string> chosen = frontEnd.ChooseSaveFile("Export Data", "csv");
  if (!chosen) return;
  const std::string path = WithDefaultExtension(*chosen, "csv");
  const StringArray lines = ExportDataLines(state.data, state.layout, state.originalIds, state.locusNames);
  WithDirectoryRefresh(state, [&](bool& opened) {
    TextFileWriter out(path, TextFileWriter::Mode::Replace);
    opened = true;
    for (const std::string& line : lines) out.WriteLine(line);
    out.Close();
    state.wroteFiles.push_back(FullPath(path));
  });
}

StringArray CheckDataTable(const AppState& state) {
  const bool fromTable = state.job.frequencySource == FrequencySource::FrequencyTable;
  StringArray problems = CheckData(state.data, state.layout, fromTable ? &state.frequencies : nullptr,
                                   fromTable ? &state.frequencyLayout : nullptr, state.originalIds);
  for (std::string& line : CheckSnpDataTable(state)) problems.push_back(std::move(line));
  const PedigreeCheckSettings settings{state.job.useSexData, state.job.ageDifferenceMin, state.job.ageDifferenceMax};
  for (std::string& w : CheckPedigreeAndAges(state.data, state.layout, settings)) problems.push_back(std::move(w));
  return problems;
}

void EstimateFrequencies(AppState& state) {
  const DataLayout& layout = state.layout;
  if (!layout.useGenotypes) throw EInvalidInt("No Genetic Data indicated");
  const dna_type raw = ReadGenotypes(state.data, layout);
  DemographicObj demographic;
  demographic.ages = layout.useAge ? ReadAges(state.data, layout)
                                   : IntegerArray(static_cast<size_t>(raw.individuals) + 1, -1);
  frequency_list freq;
  IntegerArrayList labels;
  EstimateAlleleFrequencies(freq, labels, raw, demographic, ReadFrequencyAgeRange(state.job));
  WriteEstimatedFrequencies(state.frequencies, state.frequencyLayout, freq, labels);
  const bool below = state.frequencyLayout.format == FrequencyTableFormat::LabelsBelow;
  state.memo.Append("Allele Frequency Table estimated from the Data Table: " + IntToStr(Count(labels)) + " loci, " +
                    (below ? "labels below frequencies." : "labels above frequencies."));
}

StringArray ExistingResultFiles(const AppState& state) {
  StringArray existing;
  const auto keepIfThere = [&existing](const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0) existing.push_back(name);
  };
  const std::string jobName = Trim(state.job.jobName);
  const StringArray codes = StatisticCodes(state.job.statistics);
  for (int c = 1; c <= Count(codes); ++c) keepIfThere(jobName + "_" + codes[c] + ".txt");
  if (state.job.resultTables)
    for (const std::string& name : ResultTableNames(jobName)) keepIfThere(name);
  // Several chains of the MCMC sampler write their diagnostics too.
  int chains = 0;
  const bool chain = state.job.inference != InferenceType::SingleEstimate && !UsesIndependentSampler(state.job);
  if (chain && ParseThreadCount(Trim(state.job.chains), chains) && chains > 1)
    keepIfThere(ChainDiagnosticsFileName(jobName));
  return existing;
}

}  // namespace tav
