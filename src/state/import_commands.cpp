// The commands of the files users have: Import Data, Export Data, Check Data,
// Estimate Frequencies, and the result files a job would replace.
#include <sys/stat.h>

#include "core/threads.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "sampling/sampling.h"
#include "state/directory_refresh.h"

namespace tav {

namespace {

// A table the filters emptied would replace the one open for nothing; the
// refusal repeats the filters' memo lines (the last, one per filter asked).
void RefuseEmptiedTable(const std::string& path, const ImportOptions::SnpFilter& filter, const ImportedData& imported) {
  const DataLayout& kept = imported.layout;
  // A table is empty in one of two ways, no record or no locus. No locus shows as a last genotype
  // column before the first: FilterImportedPanel with 3 sample columns and nothing kept sets first
  // 4 and last 3. Without a filter such a table passes, since no filter emptied it.
  const bool noRecord = StrToInt(kept.recordCount) < 1;
  if (!filter.Any() || (!noRecord && StrToInt(kept.lastGenotypeColumn) >= StrToInt(kept.firstGenotypeColumn))) return;
  const size_t asked = size_t{filter.minCallRate.has_value()} + size_t{filter.minMaf.has_value()} +
                       size_t{filter.excludeDuplicates};
  std::string counts;
  // With two filters asked and five memo lines, k starts at 5 - 2 = 3 and takes the last two. The
  // min keeps the unsigned subtraction from wrapping round when there are fewer lines than
  // filters.
  for (size_t k = imported.memoLines.size() - std::min(asked, imported.memoLines.size()); k < imported.memoLines.size();
       ++k)
    counts += " " + imported.memoLines[k];
  throw EInvalidInt("File " + path + ": the import filters exclude every " + (noRecord ? "sample" : "locus") +
                    "; nothing was imported." + counts);
}

// The import filters over a panel: the selection made on its packed
// genotypes (allele rows where a locus has more alleles), applied to the
// sample columns as to any imported table and to the store.
void FilterImportedPanel(ImportedData& imported, const ImportOptions::SnpFilter& filter, int threads) {
  if (!filter.Any()) return;
  // Refers to the store that imported.panel owns, so it must not be used after the last line
  // replaces that pointer.
  const GenotypeStore& panel = *imported.panel;
  dna_type genotypes = PanelGenotypes(imported.panel);
  // The missing code is 0 if the layout uses one; -1 stands for none, as in MissingCodeOf.
  const SnpSelection selection = SelectSnps(genotypes, imported.layout.useMissingAlleleCode ? 0 : -1, filter, threads);
  // The selection is made, so the genotypes are let go before SelectPanel builds a second store.
  genotypes = dna_type{};
  // The grid has no genotype columns: its rows are selected with no locus.
  SnpSelection samples = selection;
  samples.keepLocus = NewArray<BooleanArray>(0);
  ApplySnpSelection(imported, samples);
  auto kept = std::make_shared<GenotypeStore>(SelectPanel(panel, selection.keepIndividual, selection.keepLocus));
  // The genotype columns are numbered after the grid's own although the grid does not hold them. A
  // count of 3 here and 100 kept loci give first 4, last 3 + 200 = 203 and a column count of 203.
  // The product is taken in 64 bits so that many loci do not overflow it.
  const int columns = StrToInt(imported.layout.columnCount);
  imported.layout.firstGenotypeColumn = IntToStr(columns + 1);
  imported.layout.lastGenotypeColumn = IntToStr(columns + 2 * static_cast<long long>(kept->Loci()));
  imported.layout.columnCount = imported.layout.lastGenotypeColumn;
  // Element 0 stays blank so that locusNames[l] names locus l.
  imported.locusNames.assign(1, std::string());
  for (int32_t l = 1; l <= kept->Loci(); ++l) imported.locusNames.push_back(kept->Locus(l).name);
  imported.panel = std::move(kept);
}

// A panel in place of the data table: its sample columns in the grid, its
// genotypes in the store.
void ImportPanelFile(AppState& state, const std::string& path, ImportOptions options) {
  // The threads setting (empty: every CPU) decompresses and parses.
  int threads = 0;
  if (!ParseThreadsSetting(state.job.threads, threads)) throw EInvalidInt(kThreadsSettingMessage);
  // The import gets an explicit number of threads, while the filters below get the setting as
  // parsed, where 0 means no fixed number.
  options.threads = threads > 0 ? threads : UsableCpuCount();
  ImportedData imported = ImportPanel(path, options);
  FilterImportedPanel(imported, options.snp, threads);
  RefuseEmptiedTable(path, options.snp, imported);
  // The state changes only from here on: a failed import or a refusal above leaves the open table,
  // its layout and its panel as they were. The five members describe one table and have to be
  // replaced together.
  state.data = std::move(imported.grid);
  state.layout = std::move(imported.layout);
  state.originalIds = std::move(imported.originalIds);
  state.locusNames = std::move(imported.locusNames);
  state.panel = std::move(imported.panel);
  for (std::string& line : imported.memoLines) state.memo.Append(std::move(line));
  RelabelDataColumns(state);
}

}  // namespace

// Imports a chosen file by one of two routes: a panel format goes to ImportPanelFile, anything
// else is read as a source table, converted and filtered here. The front end reviews either import
// first, and its refusal ends the command with the table unchanged. The work is done on a copy of
// the options, so the caller's stay as passed.
void ImportDataFile(AppState& state, FrontEnd& frontEnd, const ImportOptions& options) {
  std::optional<std::string> path = frontEnd.ChooseOpenFile();
  if (!path) return;
  ImportOptions chosen = options;
  WithDirectoryRefresh(state, [&](bool& opened) {
    // Set before anything is read, so the directory refresh follows even when the file then cannot
    // be read.
    opened = true;
    if (IsPanelFormat(PanelFormatOf(*path, chosen))) {
      if (!frontEnd.ReviewPanelImport(*path, chosen)) return;
      ImportPanelFile(state, *path, chosen);
      return;
    }
    SourceTable table = ReadSourceTable(*path, chosen);
    for (const std::string& w : table.warnings) frontEnd.ShowStatus("Warning: " + w);
    std::optional<ImportedData> converted;
    if (!frontEnd.ReviewImport(table, chosen, converted)) return;
    // A conversion already made during the review is taken as it is; otherwise the table is
    // converted now and used up by it.
    ImportedData imported = converted ? std::move(*converted) : ConvertSourceTable(std::move(table), chosen);
    int threads = 0;
    // The threads setting matters to the filters alone, so a bad one does not stop an import
    // without filters.
    if (chosen.snp.Any() && !ParseThreadsSetting(state.job.threads, threads)) throw EInvalidInt(kThreadsSettingMessage);
    FilterImportedSnps(imported, chosen.snp, threads);
    RefuseEmptiedTable(*path, chosen.snp, imported);
    state.data = std::move(imported.grid);
    state.layout = std::move(imported.layout);
    state.originalIds = std::move(imported.originalIds);
    state.locusNames = std::move(imported.locusNames);
    // The commands look at state.panel before the grid: a panel left from an earlier import would
    // be read in place of the new table's genotypes.
    state.panel.reset();
    for (std::string& line : imported.memoLines) state.memo.Append(std::move(line));
    RelabelDataColumns(state);
  });
}

void SaveGenotypesFile(AppState& state, FrontEnd& frontEnd, const std::string& path) {
  if (!state.panel) throw EInvalidInt("save-genotypes: no SNP panel is loaded (import a VCF, BCF or PLINK file first)");
  const GenotypeStore& panel = *state.panel;
  StringArray ids;
  // originalIds counts from 1 and ids from 0, so individual i lands in ids[i - 1]. An individual
  // beyond the end of originalIds gets its number: with a size of 3, which covers 1 and 2,
  // individual 3 is written as "3".
  for (int i = 1; i <= panel.Individuals(); ++i)
    ids.push_back(static_cast<size_t>(i) < state.originalIds.size() ? state.originalIds[static_cast<size_t>(i)]
                                                                    : IntToStr(i));
  WriteGenotypeStoreFile(path, ids, panel);
  state.wroteFiles.push_back(FullPath(path));
  frontEnd.ShowStatus("Genotype store of " + IntToStr(panel.Individuals()) + " samples at " + IntToStr(panel.Loci()) +
                      " SNPs");
}

void ExportDataFile(AppState& state, FrontEnd& frontEnd) {
  std::optional<std::string> chosen = frontEnd.ChooseSaveFile("Export Data", "csv");
  if (!chosen) return;
  const std::string path = WithDefaultExtension(*chosen, "csv");
  // Built before the file is opened for replacing, so a table that cannot be exported does not
  // cost the user the old file. A panel is written straight to the file instead, and the empty
  // list makes the later loop do nothing.
  const StringArray lines =
      state.panel ? StringArray{} : ExportDataLines(state.data, state.layout, state.originalIds, state.locusNames);
  WithDirectoryRefresh(state, [&](bool& opened) {
    TextFileWriter out(path, TextFileWriter::Mode::Replace);
    opened = true;
    if (state.panel) WritePanelExport(out, state.data, state.layout, state.originalIds, *state.panel);
    for (const std::string& line : lines) out.WriteLine(line);
    out.Close();
    state.wroteFiles.push_back(FullPath(path));
  });
}

StringArray CheckDataTable(const AppState& state, bool snpDuplicates) {
  const bool fromTable = state.job.frequencySource == FrequencySource::FrequencyTable;
  if (state.panel) {
    // The grid holds a panel's sample columns only; the SNP checks read the store.
    DataLayout samples = state.layout;
    // Switched off on a copy of the layout, because its genotype columns do not exist in the grid
    // that CheckData reads.
    samples.useGenotypes = false;
    StringArray problems = CheckData(state.data, samples, nullptr, nullptr, state.originalIds);
    for (std::string& line : CheckSnpDataTable(state, snpDuplicates)) problems.push_back(std::move(line));
    return problems;
  }
  // The frequency table is checked only if the job takes its frequencies from it.
  StringArray problems = CheckData(state.data, state.layout, fromTable ? &state.frequencies : nullptr,
                                   fromTable ? &state.frequencyLayout : nullptr, state.originalIds);
  for (std::string& text : CycleWarnings(state)) problems.push_back(std::move(text));
  for (std::string& text : AgeWindowWarnings(state)) problems.push_back(std::move(text));
  for (std::string& line : CheckSnpDataTable(state, snpDuplicates)) problems.push_back(std::move(line));
  const PedigreeCheckSettings settings{state.job.useSexData, state.job.ageDifferenceMin, state.job.ageDifferenceMax};
  for (std::string& w : CheckPedigreeAndAges(state.data, state.layout, settings)) problems.push_back(std::move(w));
  return problems;
}

void EstimateFrequencies(AppState& state) {
  const DataLayout& layout = state.layout;
  if (!layout.useGenotypes) throw EInvalidInt("No Genetic Data indicated");
  // A panel of two-allele loci is counted packed, in the labels' order of the text path.
  const bool packed = state.panel && !state.panel->HasMultiAllelic();
  // Left empty on the packed route, which is why n comes from the store there.
  const dna_type raw = packed        ? dna_type{}
                       : state.panel ? ReadPanelGenotypes(*state.panel)
                                     : ReadGenotypes(state.data, layout);
  const int32_t n = packed ? state.panel->Individuals() : raw.individuals;
  DemographicObj demographic;
  // Without age data everyone gets -1, an unknown age; the extra element is the unused index 0.
  demographic.ages = layout.useAge ? ReadAges(state.data, layout) : IntegerArray(static_cast<size_t>(n) + 1, -1);
  frequency_list freq;
  IntegerArrayList labels;
  if (packed)
    EstimatePanelFrequencies(freq, labels, *state.panel, demographic, ReadFrequencyAgeRange(state.job), 0, false);
  else EstimateAlleleFrequencies(freq, labels, raw, demographic, ReadFrequencyAgeRange(state.job));
  WriteEstimatedFrequencies(state.frequencies, state.frequencyLayout, freq, labels);
  const bool below = state.frequencyLayout.format == FrequencyTableFormat::LabelsBelow;
  state.memo.Append("Allele Frequency Table estimated from the Data Table: " + IntToStr(Count(labels)) + " loci, " +
                    (below ? "labels below frequencies." : "labels above frequencies."));
}

// Names the files on disk that a job with the present settings would replace, without touching
// them. The list has to follow the job's own naming: a file added to the job's output but not here
// would be replaced unannounced.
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
  // Only a chain sampler with more than one chain counts. A number of chains that cannot be parsed
  // adds no name and raises no error here.
  const bool chain = state.job.inference != InferenceType::SingleEstimate && !UsesIndependentSampler(state.job);
  if (chain && ParseThreadCount(Trim(state.job.chains), chains) && chains > 1)
    keepIfThere(ChainDiagnosticsFileName(jobName));
  return existing;
}

}  // namespace tav
