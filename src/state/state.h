// The application state shared by the windows and the batch runner, its
// settings registry and the commands of the data window and the File menu.
// Every command reads the state as it stands, changes it, appends to the memo
// and throws on failure; the front end shows the failure's message.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator.h"
#include "core/memo.h"
#include "core/progress.h"
#include "data/data.h"
#include "formats/formats.h"
#include "job/job.h"
#include "job/job_settings.h"
#include "results/results.h"
#include "sampling/mcmc.h"
#include "siblings/siblings.h"
#include "study/study.h"

namespace tav {

// A stop asked for (the Stop button, Esc, a signal): the running job or
// sibling search ends at its next sample boundary. Set from a signal handler
// too, hence atomic; signal is the signal's number, 0 for Stop. A copied
// state starts with no request.
struct StopRequest {
  std::atomic<bool> requested{false};
  std::atomic<int> signal{0};
  StopRequest() = default;
  StopRequest(const StopRequest&) {}
  StopRequest& operator=(const StopRequest&) { return *this; }
};

struct AppState {
  AppState();

  // Job control window
  JobSettings job;
  ControlStates controls;
  SiblingSettings siblings;
  std::string currentDirectory;  // Edit4, read-only
  std::string completion = "0";  // Edit11, read-only
  bool jobRunning = false;
  bool searchRunning = false;  // the sibling search, while it runs
  StopRequest stop;

  // Data window
  DataLayout layout;
  SimulationSettings simulation;
  FrequencyLayout frequencyLayout;
  TextGrid data{5, 2};                  // StringGrid1
  TextGrid frequencies{5, 5};           // StringGrid2
  std::vector<std::string> locusNames;  // 1..L of an imported table, else empty
  // The genotypes of an imported SNP panel (null for text data): the data
  // table then holds the other columns, and the layout's genotype columns
  // address this store. Cleared when another table is opened.
  std::shared_ptr<const GenotypeStore> panel;

  Memo memo;                   // Memo1, one empty line at start
  UniformGenerator generator;  // the one random source; reseeded only from `seed`

  // Names of the individuals by record 1..n as an import gave them (element 0
  // unused); empty when the data table was not imported. Cleared when
  // another table is opened.
  std::vector<std::string> originalIds;

  // The latest job's results by ID: its table (null when the job wrote none)
  // and the full paths of its table files. A job clears both at "Go".
  std::shared_ptr<const ResultTable> results;
  // The relationship likelihoods of those results, once asked for.
  std::shared_ptr<const std::vector<RelativePair>> relatives;
  // The settings of the latest job with results, as they stood at its "Go",
  // and its calibration key, for the report.
  struct JobRecord {
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> calibrationKey;
  };
  std::optional<JobRecord> lastJob;
  // The latest comparison with a known pedigree, for the Results window.
  std::shared_ptr<const PedigreeComparison> lastComparison;
  std::vector<std::string> resultFiles;
  // The latest job's chain diagnostics (null unless it ran several chains).
  std::shared_ptr<const ChainDiagnostics> chainDiagnostics;
  // Files a command wrote beyond the designed ones (full paths, in order);
  // the front end reports and clears them after each command.
  std::vector<std::string> wroteFiles;

  // The seed field of the job control window: empty keeps the designed
  // sequence; typed, it becomes the generator's state at the next job or
  // simulation (once: seedPending says it was typed since it was applied).
  std::string seed;
  bool seedPending = false;
  // "Sampled fraction of parents": empty for the designed study; else the
  // share of parents in the sample, which a study then mimics.
  std::string sampledFraction;

  // The calibration of the last study, with the settings it holds for.
  struct StudyCalibration {
    std::vector<std::string> key;  // CalibrationKey of the study's settings
    std::vector<CalibrationPoint> points;
    std::vector<ReplicateScore> scores;  // the study's replicates, for its plots
  };
  std::optional<StudyCalibration> lastStudy;
};

// What only a front end can do: dialogs and letting pending events run.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The open-file dialog; nullopt when cancelled.
  virtual std::optional<std::string> ChooseOpenFile() = 0;
  // A save-file dialog with its title and default extension; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& defaultExtension) = 0;
  // The "Completion" field changed; show it and let pending events run.
  virtual void ShowCompletion(const std::string& /*completion*/) {}
  // A line for the status bar (the batch runner: standard error), such as
  // what a command chose and why.
  virtual void ShowStatus(const std::string& /*text*/) {}
  // A job's stage and its progress, at least every 100 ms while a job runs
  // (also with each "Completion" change); show it and let pending events run.
  // May throw to end the job.
  virtual void ShowProgress(const ProgressReport& /*report*/) {}
  // The preview of an import: the table as read, whose roles (and, by reading
  // the file again, options) the user may change; false when cancelled. A
  // preview that converted the table to check its roles leaves the result in
  // converted, and the command keeps it instead of converting again.
  virtual bool ReviewImport(SourceTable& /*table*/, ImportOptions& /*options*/,
                            std::optional<ImportedData>& /*converted*/) {
    return true;
  }
  // The preview of a SNP panel's import: the sample sheet and reference year
  // chosen into OPTIONS; false when cancelled.
  virtual bool ReviewPanelImport(const std::string& /*path*/, ImportOptions& /*options*/) { return true; }
};

// ---- settings registry ------------------------------------------------------
enum class SettingKind { Text, Box, Radio, ReadOnly };

// What a setting's value reaches beyond its own control; every registry entry
// states it.
struct SettingEffect {
  // Its line in the study fingerprint ("job.model"): the replicates' results
  // depend on it, and studies of different values never merge. Empty: no line.
  std::string fingerprint;
  // The study depends on it through a line it derives itself (study.seed, the
  // digests of the reference pedigree, the frequencies and the table's
  // structure) rather than a line of its own.
  bool derived = false;
  // Shown in the job listing of "Go" while its part of the page applies.
  bool listed = false;
  // The value changes what a study computes.
  bool ChangesOutput() const { return !fingerprint.empty() || derived; }
};

struct SettingKey {
  std::string key;      // batch key, e.g. "totalTransitions"
  std::string window;   // "Form2" or "Form4"
  std::string control;  // control name, e.g. "Edit7"
  SettingKind kind;
  std::vector<std::string> items;     // radio item names, in index order
  std::vector<std::string> captions;  // radio item captions as the window shows them
  SettingEffect effect;
};

// Every key of the batch runner, in the order of the windows' control tables.
const std::vector<SettingKey>& SettingKeys();
// nullptr for an unknown key.
const SettingKey* FindSetting(std::string_view key);
// The value as the batch runner shows it: text, "true"/"false" or the item name.
std::string SettingValue(const AppState& state, const SettingKey& key);
// False while the enabling rules have the control disabled.
bool SettingEnabled(const AppState& state, const SettingKey& key);
// Text of a text field; nullptr for a key of another kind.
std::string* TextField(AppState& state, const SettingKey& key);
bool* BoxField(AppState& state, const SettingKey& key);
int RadioIndex(const AppState& state, const SettingKey& key);  // -1: no item
// Selects a radio item as a click does: the four radio groups of the job page
// then run the enabling rules.
void SelectRadio(AppState& state, const SettingKey& key, int index);
// Types text into a text field, as the window's field and `set` do.
void TypeText(AppState& state, const SettingKey& key, const std::string& text);
// "name=value" of every setting whose fingerprint name is in group ("job",
// "simulation"), in registry order: a radio item as its index, a box as
// "true"/"false", a text as typed.
std::vector<std::string> FingerprintLines(const AppState& state, std::string_view group);
// Sets a control from a batch value. Throws std::invalid_argument with the
// reason for a read-only key, a disabled control or a value the control cannot take.
void SetSetting(AppState& state, const SettingKey& key, const std::string& value);

// ---- what each setting means ------------------------------------------------
struct SettingHelp {
  std::string key;      // the registry's key
  std::string caption;  // the window's caption or label, as designed
  std::string meaning;  // one sentence, no final full stop
  std::string unit;     // empty when the value has no unit
  std::string range;    // the values it takes, in words
};
// One row for every key of SettingKeys(), in registry order.
const std::vector<SettingHelp>& SettingHelpRows();
// nullptr for a key without a row.
const SettingHelp* FindSettingHelp(std::string_view key);
// "Meaning. Unit: U. Values: R." (parts without text left out): the tooltip
// of the windows and the line of --help.
std::string SettingHelpText(const SettingHelp& help);
// For a numeric setting whose VALUE is not a number of the row's range (a
// whole number, a number): a warning naming the key and the value; else empty.
std::string MalformedSettingValue(const SettingHelp& help, const std::string& value);

// ---- progress as the front ends show it --------------------------------------
// "12 s", "3 min 05 s", "2 h 10 min"; empty for a negative or unknown time.
std::string TimeLeftText(double seconds);
// Follows a long command's steps and estimates the time left of the current
// stage from its elapsed time and fraction done; a new stage, or a fraction
// that goes back, starts the estimate again.
class ProgressClock {
 public:
  using Clock = std::chrono::steady_clock;
  void Step(const std::string& stage, double fraction, Clock::time_point now = Clock::now());
  const std::string& Stage() const { return stage_; }
  int Percent() const;                                 // the fraction done, rounded down
  double SecondsLeft() const { return secondsLeft_; }  // -1 until known
  // "STAGE N%" and, once known, ", about T left".
  std::string Text() const;

 private:
  bool started_ = false;
  std::string stage_;
  double fraction_ = 0;
  double secondsLeft_ = -1;
  Clock::time_point stageStart_{};
};

// The program's version, from the build ("2.0").
const char* ProgramVersion();

// ---- commands ---------------------------------------------------------------
// Asks the running job or search to stop at its next sample boundary; safe
// in a signal handler (signal is its number, 0 for the Stop button).
void RequestStop(AppState& state, int signal = 0) noexcept;
// Called from the progress hooks at each report: throws EJobStopped with the
// reason once a stop was asked for and the report may be stopped.
void StopAtRequest(AppState& state, const ProgressReport& report);
// "SIGINT", "SIGTERM" or "signal N".
std::string SignalName(int signal);
// Forgets a stop request; a front end calls it before it starts a job, so a
// request that came too late for the last job does not end the next. A
// request stays set otherwise (the batch runner ends its script on it).
void ClearStopRequest(AppState& state);
// Start-up: the current directory into Edit4 and the enabling rules.
void StartUp(AppState& state);
// Puts the process's current directory into the "Current Directory" field.
void RefreshCurrentDirectory(AppState& state);
// The text the data window shows for data cell (COL, ROW): in the ID column of
// an imported table (the "ID" box ticked) the individual's imported name in
// place of its record number; elsewhere the cell.
std::string DataCellShown(const AppState& state, int col, int row);
// Makes folder the process's current directory (where result files go) and
// refreshes the field; throws EInOutError naming the folder when it cannot.
void ChangeCurrentDirectory(AppState& state, const std::string& folder);

// Data window "Open Data File".
void LoadDataTableFile(AppState& state, FrontEnd& frontEnd);
// Data window "Relabel Columns".
void RelabelDataColumns(AppState& state);
// File menu "Save Data Grid" (default extension "dat").
void SaveDataGrid(AppState& state, FrontEnd& frontEnd);
// File menu "Save Memo Form" (default extension "txt").
void SaveMemoForm(AppState& state, FrontEnd& frontEnd);

}  // namespace tav

namespace tav {

// ---- commands built on the other folders (their own files in state/) --------
// "Import Data": the open dialog, the file read by ReadSourceTable, the
// preview, then the table converted and put in place of the data table with
// every layout field, the original IDs, the memo lines of the conversions and
// the relabelled header. A failure leaves the data table as it was.
void ImportDataFile(AppState& state, FrontEnd& frontEnd, const ImportOptions& options);
// "save-genotypes PATH": the imported SNP panel's packed genotypes, sample
// names and loci as a genotype store file (PATH in wroteFiles), which
// import-data opens memory-mapped. Throws EInvalidInt without a panel.
void SaveGenotypesFile(AppState& state, FrontEnd& frontEnd, const std::string& path);
// "Export Data": the save dialog (title "Export Data", extension "csv"), the
// table as CSV with a header and the original names.
void ExportDataFile(AppState& state, FrontEnd& frontEnd);
// "Check Data": the problems a job would meet, one text each; the frequency
// table is checked when the job takes its frequencies from it. No change.
// Without `snpDuplicates` the SNP checks leave out their duplicate search
// (every pair of samples: the window's quick check before a job).
StringArray CheckDataTable(const AppState& state, bool snpDuplicates = true);
// The part of Check Data about cycles of parent links: one text when some age
// is unknown or the age range starts at 0 or below, none otherwise.
StringArray CycleWarnings(const AppState& state);
// The part of Check Data about the age range: one text when fewer than half
// of the pairs of an older and a younger individual (known ages) have an age
// difference inside GE..LE while the ages span 5 years or more and over three
// times the range's width, none otherwise.
StringArray AgeWindowWarnings(const AppState& state);
// Suggest: the parent-offspring age differences the last job's confident
// assignments span, beside the age range; none without such a job or
// assignment. Changes nothing.
std::optional<std::string> SuggestAgeWindow(const AppState& state);
// Suggest: ticks "Exclude likelier relatives" when genotypes are used and no
// record has a known age (the age column unused, or every age unknown).
// Returns the status text; none (and no change) otherwise or when it is
// ticked already.
std::optional<std::string> SuggestExcludeRelatives(AppState& state);
// "Estimate Frequencies": the job's estimator over the data table (with the
// restricted age range when ticked) into the allele frequency table.
void EstimateFrequencies(AppState& state);
// The result files of a job of the current name that exist in the current
// directory and "Go" would replace.
StringArray ExistingResultFiles(const AppState& state);

// Frequency tab "Open Data File".
void LoadFrequencyTableFile(AppState& state, FrontEnd& frontEnd);
// Frequency tab "Relabel".
void RelabelFrequencyTable(AppState& state);
// "Add to Table" of "Synthetic Allele Frequencies".
void AddSyntheticFrequencies(AppState& state);
// "Simulate Genetic Data".
void SimulateGeneticData(AppState& state);
// Job control window "Go": throws JobError when the job ends through its
// catch-all; refused while a job runs.
void Button1Click(AppState& state, FrontEnd& frontEnd);
// "go --lists PATH": the job on the candidate lists of a list file that holds
// every offspring (merge-lists), refused unless they were built from this
// data with these settings.
void GoOnListFile(AppState& state, FrontEnd& frontEnd, const std::string& listsFile);
// "build-lists PATH [--offspring A..B]": the candidate lists of offspring
// A..B (empty: all) of the current job into the list file PATH (in
// wroteFiles); the summary on the status line. Nothing else is written.
void BuildListsFile(AppState& state, FrontEnd& frontEnd, const std::string& path, const std::string& range);
// "merge-lists OUT PATH...": the list files joined into OUT (in wroteFiles),
// refused by name (other data or settings, a range missing or in two files,
// a damaged file) before OUT is written.
void MergeListsFiles(AppState& state, FrontEnd& frontEnd, const std::string& out,
                     const std::vector<std::string>& paths);
// "Single Cohort Sibling Groups" page "Go"; the file comes from the save dialog
// (title "Save Output Text", extension "txt"). With resultTables set the groups
// also go, by ID, to jobName + "_siblings.csv" (trimmed job name).
void Button2Click(AppState& state, FrontEnd& frontEnd);
// Copies the latest job's table files into directory (created when missing),
// replacing files of the same names; each copy goes to wroteFiles. Throws
// EInvalidInt when the latest job wrote no table, EInOutError naming a file.
void SaveResults(AppState& state, const std::string& directory);
// The relationship likelihoods of the latest job (ComputeRelatives with the
// "threads" setting), computed once and kept with its results. Throws
// EInvalidInt when no job has left results by ID.
const std::vector<RelativePair>& LatestRelatives(AppState& state);
// Writes the latest job's relatives table to path (empty: JOBNAME_relatives.csv
// in the current directory) and adds it to wroteFiles; returns the path.
// Throws as LatestRelatives, EInOutError naming the file.
std::string SaveRelatives(AppState& state, const std::string& path);
// Writes the latest job's assigned pedigree to path in format (one of
// PedigreeExportFormats), by ID, with the data table's genotypes for the
// formats that carry them; adds it to wroteFiles. Throws EInvalidInt for an
// unknown format, before any job with results by ID, or for what the format
// cannot hold, writing nothing; EInOutError naming the file.
void ExportPedigree(AppState& state, const std::string& path, const std::string& format);
// Compares the latest job's assigned pedigree with the known one in path
// (ReadPedigreeFile), or with the data table's pedigree columns when path is
// empty; keeps it in lastComparison, writes JOBNAME_comparison.csv in the
// current directory (to wroteFiles) and returns the counts as one line.
// Throws, writing nothing, as ComparePedigree, ReadPedigreeFile and before
// any job with results by ID.
std::string CompareWithPedigree(AppState& state, const std::string& path);
// The job report as one self-contained HTML document: the job's settings,
// the data summary and checks, marker statistics, the last study of the same
// settings, the top of the pedigree table, the plots (inline SVG), the likely
// relatives and the chain diagnostics. Throws EInvalidInt before any job with
// results by ID.
std::string JobReportHtml(AppState& state);
// Writes it to path (empty: JOBNAME_report.html in the current directory),
// adds it to wroteFiles and returns the path; nothing is written on failure.
std::string SaveReport(AppState& state, const std::string& path);

// A seed typed since it was last applied becomes the generator's state (an
// empty field changes nothing); runs before every job and simulation, which
// clear seedPending when they succeed. Throws EInvalidInt for a seed that is
// not an integer, changing nothing.
void ApplySeed(AppState& state);

// "Suggest" of the "Error Tolerance" box: the three maxima from the number
// of loci (the data table's genotype columns, else the allele frequency
// table's loci) and the job's two error rates
// (SuggestTolerance); returns the text saying what was chosen and why.
// Throws, changing nothing, without genotype columns or for a rate that is
// not a number from 0 to 1.
std::string SuggestErrorTolerance(AppState& state);

// The progress stage of a study's replicates (the study window's bar follows it).
inline constexpr const char* kStudyStage = "Study replicates";

// A simulation study of the current job settings (see study/study.h).
struct StudyRequest {
  std::string replicates;  // K, as typed
  std::string range;       // "A..B", or empty for 1..K
  std::string folder;      // where the files go; empty: none written
};
struct StudyOutcome {
  StudyResult study;
  std::vector<std::string> written;  // paths of the files written (also in wroteFiles, in full)
  std::string summary;               // one line: what was measured
};
// The inputs of a study from the state: K and the range, the seed, the
// reference pedigree, the frequency table and copies of the settings and the
// table. Throws EInvalidInt (or the readers' errors) for any bad input.
StudyInputs ReadStudyInputs(const AppState& state, const StudyRequest& request);
// Suggest: "Sampled fraction of parents" from the last job on this table: its
// assigned parent links over 2n parent slots. Returns the status text; none
// (and no change) without such a job or when it assigned no parent.
std::optional<std::string> SuggestSampledFraction(AppState& state);
// Suggest: ticks "Untyped parents from frequencies" when the missing code is
// on and some genotype of the Data Table is untyped. Returns the status
// text; none (and no change) otherwise or when it is ticked already.
std::optional<std::string> SuggestMarginalMissingParents(AppState& state);
// The whole of "Suggest", as the window's button and suggest-tolerance run
// it: the error tolerance, then the sampled fraction, the untyped-parent
// rule, the relatives rule and the age window where each applies. Returns
// the status lines in that order; throws as SuggestErrorTolerance, changing
// nothing.
std::vector<std::string> SuggestSettings(AppState& state);
// Sets the sampled fraction of parents to EstimateSampledFraction's from
// pilot studies (pilots replicates each, as typed; empty: 8) that mimic the
// sampling of the last job on this table, and returns a line saying what was
// matched. Throws EInvalidInt without such a job, when it assigned no parent,
// or for the study's own input errors; the setting is then unchanged.
std::string EstimateSampledFractionOfParents(AppState& state, FrontEnd& frontEnd, const std::string& pilots);
// "Estimate Error Rates": dropout and miscall per locus from the last job's
// confident assignments (EstimateErrorRates) written to path as CSV; with
// apply, the rates over all loci (four decimals, at least 0.001) become the
// job's "Droupout rate" and "Miscall rate". Returns the status text. Refuses
// (EInvalidInt, nothing written) without a job with result tables on this
// table or with fewer than kConfidentNeeded confident assignments.
std::string EstimateErrorRatesCommand(AppState& state, const std::string& path, bool apply);
// Reads the reference pedigree (the table's pedigree columns), the
// frequency table and the settings, runs the replicates and, with a folder,
// writes the study files. The calibration becomes the state's lastStudy.
// Every check runs before the first replicate; nothing is written on failure.
StudyOutcome RunStudy(AppState& state, FrontEnd& frontEnd, const StudyRequest& request);
// Merges the study folders `parts` into `out`, refusing different settings,
// a replicate in two parts or a missing one before writing anything.
StudyOutcome MergeStudyFolders(AppState& state, const std::string& out, const std::vector<std::string>& parts);
// When the last study's calibration applies to the job about to run, adds the
// pedigree table's column "calibrated probability": the calibration of each
// individual's assigned pair frequency.
void AddCalibratedColumn(const AppState& state, JobContext& context);
// The calibrated probability of a reported frequency when the state's last
// study was run on the job settings and table structure of now; nullopt else.
std::optional<double> CalibratedFrequency(const AppState& state, double reported);

// ---- marker statistics, SNP checks and import filters (marker_commands.cpp) ---
// The data table's genotypes as a job reads them (raw labels), the missing
// allele code in force (-1 when the box is off) and the individuals' names.
// Throws EInvalidInt without genetic data, EConvertError for a cell that is
// no integer.
struct DataGenotypes {
  dna_type genotypes;
  int32_t missingAlleleCode = -1;
  StringArray names;  // 1..n
};
DataGenotypes ReadDataGenotypes(const AppState& state);
// The latest job's mismatches per locus among its confident assignments, when
// its table holds the data table's records by the same names; nullopt otherwise.
std::optional<LocusMismatches> LatestJobMismatches(const AppState& state, const DataGenotypes& data);
// The marker statistics of the data table (loci named by locusNames), with
// the latest job's mismatches when there are some, and a one-line summary.
struct MarkerReport {
  MarkerTable table;
  std::optional<LocusMismatches> mismatches;
  std::string summary;
};
MarkerReport ComputeMarkerReport(const AppState& state);
// "marker-statistics [PATH]": the report as CSV at PATH (".csv" added to a
// name without one; default jobName + "_markers.csv"), the file in
// wroteFiles, the summary on the status line.
void MarkerStatisticsFile(AppState& state, FrontEnd& frontEnd, const std::optional<std::string>& path);
// The SNP checks of Check Data (CheckSnpData) and, after a job, the loci
// whose mismatch rate stands out; nothing for a table the job cannot read.
// Without `duplicates` the SNP duplicate search is left out.
StringArray CheckSnpDataTable(const AppState& state, bool duplicates = true);
// The import filters on an imported table (nothing when none is asked); their
// memo lines join the import's.
void FilterImportedSnps(ImportedData& imported, const ImportOptions::SnpFilter& filter, int threads);

}  // namespace tav
